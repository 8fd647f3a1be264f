#include "game/highscores/HighScores.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "protocol/score_protocol.h"
#include "game/state/keys.h"

namespace dw::game {

namespace sp = scoreproto;

namespace {

// Names are UTF-8; the keyboard counts and deletes whole characters.
size_t utf8Length(const std::string& s) {
    // Counts the bytes that are not continuation bytes (binary 10xxxxxx), which gives one per
    // character: "Zé" is three bytes but counts 2.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
void utf8PopBack(std::string& s) {
    if (s.empty()) return;
    // Steps back over continuation bytes to the lead byte and cuts there, so "é", stored as C3 A9,
    // goes in one press instead of leaving half a character.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}
void appendUtf8(std::string& s, char16_t c) {
    // Encodes one 16-bit unit in one, two or three bytes. For U+00E9 the top bits give C0 | 3 = C3
    // and the low six bits give 80 | 29 = A9.
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

HighScores::HighScores() {
    // The key table, in its fixed order; Index 99 ends it.
    keys.reserve(MAXKEYS);
    for (int d = 0; d <= 9; ++d)
        keys.emplace_back(d, ObjRef(), "Key " + std::to_string(d), static_cast<char16_t>(u'0' + d));
    int index = 10;
    // Letters take the indexes 10 to 35 in keyboard order and type their capital. The name, such
    // as "Key q", has to equal the scene object's name, because do_keyhit finds the key by it.
    for (const char* row : {"qwertyuiop", "asdfghjkl", "zxcvbnm"})
        for (const char* c = row; *c; ++c)
            keys.emplace_back(index++, ObjRef(), std::string("Key ") + *c, static_cast<char16_t>(*c - 'a' + u'A'));
    keys.emplace_back(36, ObjRef(), "Key space", u' ');
    keys.emplace_back(36, ObjRef(), "Key del", u' ');
    keys.emplace_back(36, ObjRef(), "Key done", u' ');
    keys.emplace_back(99, ObjRef(), "xxx", u'x');
}

void HighScores::awake() {
    secretKey = engine().settings().scoreSecretKey;
    const std::string base = engine().settings().scoreServerUrl;
    PostScoreUrl = base + sp::kPostPath;
    GetHighscoreUrl = base + sp::kFetchPath;
    // One report handler for every report; it outlives nothing it touches.
    Log* log = &engine().log();
    reportHandler_ = [log](bool success) {
        log->info(success ? "Reported score successfully" : "Failed to report score");
    };
}

void HighScores::start() {
    takeHandOff();
    Ghighlightidx = Lhighlightidx = page = Lpage = Gpage = 0;
    ShowingLocal = false;
    SetPleaseWait(true);
    SetGameCentre(false);
    LoadLocalScores();
    askForTheTable();
    enterPlayersRow();
}

// The score the match handed over (automatic mode takes it from other keys),
// consumed by the first opening that reads it, as the player's row.
void HighScores::takeHandOff() {
    if (automatico == 1) {
        Score1 = store().get(keys::scoreAuto);
        Extra1 = store().get(keys::hero);
        store().set(keys::CurrentScore, Score1);
        store().set(keys::CurrentScore2, Extra1);
    }
    state = IDLE;
    currentscore = store().get(keys::CurrentScore, 0);
    currentscore2 = store().get(keys::CurrentScore2, 0);
    store().set(keys::CurrentScore, 0);
    store().set(keys::CurrentScore2, 0);
    store().flush();
    Player = Highscores_struct{};
    Player.SetScore(currentscore);
    Player.SetScore2(currentscore2);
}

// From the server the board uses: our score server, the platform's board, or none;
// a score to enter brings up the keyboard.
void HighScores::askForTheTable() {
    ServerWanted = static_cast<Server>(AndroidUseServer);
    ServerFound = NONE;
    switch (AndroidUseServer) {
        case OURSERVER:
            startRoutine(GetScoreFromServer());
            if (currentscore <= 0) {
                ShowScores(true);
                if (teclado) teclado->setActive(false);
                state = IDLE;
            } else {
                ShowScores(false);
                state = SHOWKEYBOARD;
                if (teclado) teclado->setActive(true);
            }
            break;
        case GAMECENTRE: {
            state = IDLE;
            if (SocialService* s = social()) {
                auto guard = object()->weak_from_this();
                s->authenticate([this, guard](bool ok) {
                    if (!guard.expired()) ProcessAuthentication(ok);
                });
                pumpSocial();
            } else {
                // No platform service in this build: sign-in fails, as it would offline.
                startRoutine(AnswerSignInLater(false));
            }
            break;
        }
        case NONE:
            if (currentscore <= 0) {
                state = IDLE;
            } else {
                state = SHOWKEYBOARD;
                if (teclado) teclado->setActive(true);
            }
            SetPleaseWait(false);
            break;
        default:
            break;
    }
}

// The player's row goes into the tables under the stored name; the keyboard
// starts put away.
void HighScores::enterPlayersRow() {
    playOwn(Sfx_keyboardoff);
    Dir = 0.0f - KeyboardAnimSpeed;
    Player.UserName = store().get(keys::nomeuser);
    AddHighScore(Player);
    if (teclado) teclado->setActive(false);
}

void HighScores::update() {
    switch (state) {
        case IDLE:
            break;
        case SHOWKEYBOARD:
            TimePassed = 0.0f;
            if (teclado) teclado->setActive(true);
            SetKeyboardNameLabel(Player.UserName);
            state = SHOWINGKEYBOARD;
            break;
        case SHOWINGKEYBOARD: {
            if (Dir < 0.0f && TimePassed == 0.0f) {
                state = IDLE;
                ShowScores(true);
            }
            const auto& touches = input().touches();
            if (!touches.empty() && touches.front().phase == TouchPhase::Began) {
                if (Camera* cam = Camera::main(scene())) {
                    const Ray ray = cam->screenPointToRay(touches.front().position, engine().screenWidth(),
                                                          engine().screenHeight());
                    if (auto hit = engine().physics().raycast(scene(), ray, 50.0f)) do_keyhit(*hit);
                }
            }
            break;
        }
    }
}

void HighScores::do_keyhit(const RaycastHit& hit) {
    SceneObject* hitObject = hit.collider ? hit.collider->object() : nullptr;
    if (!hitObject) return;
    for (const auto& key : keys) {
        if (key.Index == 99) break;
        if (key.name_txt != hitObject->name) continue;
        // Sent before the key is acted on, so the key dips even when the name is full and nothing
        // is typed.
        hitObject->broadcastMessage("HitKey");
        if (key.name_txt == "Key done") {
            playOwn(Sfx_keyboardoff);
            Dir = 0.0f - KeyboardAnimSpeed;
            AddHighScore(Player);
            if (teclado) teclado->setActive(false);
            // With a keyboard that stays live the state machine never shows the
            // board again; without this the board would stay hidden for good.
            ShowScores(true);
        } else if (key.name_txt == "Key del") {
            // The delete and done keys are tested before the typing branch because their table
            // character is a blank, which would otherwise be added to the name. "Key space" has no
            // branch of its own and does type its blank.
            if (!Player.UserName.empty()) {
                utf8PopBack(Player.UserName);
                SetKeyboardNameLabel(Player.UserName);
            }
        } else if (utf8Length(Player.UserName) < static_cast<size_t>(MAXNAME)) {
            appendUtf8(Player.UserName, key.character);
            SetKeyboardNameLabel(Player.UserName);
        }
        return;
    }
}

// Keeps the table in descending order. The row goes in front of the first score that is not
// higher, so a tie lands above the older row: 30 put into 50, 30, 20 gets index 1. The rows below
// move down one, from the bottom up so that none is overwritten before it is copied, and the last
// one drops out. When all 100 scores are higher, nothing changes and the result is -1.
int HighScores::insertRow(std::array<Highscores_struct, MAXENTRIES>& table, const Highscores_struct& row) {
    for (int i = 0; i < MAXENTRIES; ++i) {
        if (table[i].Score > row.Score) continue;
        for (int j = MAXENTRIES - 1; j > i; --j) table[j] = std::move(table[j - 1]);
        table[i] = row;
        return i;
    }
    return -1;
}

// Updates the best score, sends the row to the platform or to the score server depending on
// ServerFound, then inserts it in both tables and saves them. The local part does not wait for the
// send, so the row is kept even when the request fails.
void HighScores::AddHighScore(Highscores_struct player) {
    if (player.Score > store().get(keys::Highest, 0)) store().set(keys::Highest, player.Score);
    if (ServerFound == GAMECENTRE) {
        if (SocialService* s = social()) {
            // The callback owns a copy of the handler, so it needs neither this nor the guard used
            // by the other platform calls.
            auto handler = reportHandler_;
            s->reportScore(static_cast<int64_t>(player.Score), Leaderboard.id,
                           [handler](bool ok) { if (handler) handler(ok); });
            pumpSocial();
        } else if (reportHandler_) {
            reportHandler_(false);
        }
    } else {
        startRoutine(PostScoreToServer(player.UserName, player.Score, player.Score2));
    }
    if (int i = insertRow(GScores, player); i >= 0) {
        Ghighlightidx = i;
        // Turns a row index into its page: index 23 with 10 rows a page is page 2. rowsPerPage is
        // at least 1, so a NumRows of 0 cannot divide by zero.
        Gpage = i / rowsPerPage();
        page = Gpage;
    }
    if (int i = insertRow(LScores, player); i >= 0) {
        Lhighlightidx = i;
        Lpage = i / rowsPerPage();
    }
    SaveLocalScores();
}

void HighScores::LoadLocalScores() {
    SettingsStore& st = store();
    auto loadTable = [&](std::array<Highscores_struct, MAXENTRIES>& table, const KeyFamily<int32_t>& scoreKeys,
                         const KeyFamily<std::string>& nameKeys) {
        for (int n = 0; n < MAXENTRIES; ++n) {
            // On a first run the row has no score key yet, so a 0 and the empty-name text are
            // stored and then read back like any saved row. Only the score key is tested; the name
            // is written together with it.
            if (!st.has(scoreKeys(n))) {
                st.set(scoreKeys(n), 0);
                st.set(nameKeys(n), sp::kEmptyName);
            }
            table[n].SetScore(st.get(scoreKeys(n)));
            table[n].UserName = st.get(nameKeys(n));
        }
    };
    loadTable(LScores, keys::LScore, keys::LScoreName);
    loadTable(GScores, keys::GScore, keys::GScoreName);
    UpdateScores();
}

void HighScores::SaveLocalScores() {
    SettingsStore& st = store();
    for (int n = 0; n < MAXENTRIES; ++n) {
        st.set(keys::LScore(n), LScores[n].Score);
        st.set(keys::LScoreName(n), LScores[n].UserName);
        st.set(keys::extraa(n), LScores[n].Score2);
    }
    for (int n = 0; n < MAXENTRIES; ++n) {
        st.set(keys::GScore(n), GScores[n].Score);
        st.set(keys::GScoreName(n), GScores[n].UserName);
        st.set(keys::extra(n + 1), GScores[n].Score2);  // global row N keeps its hero under N + 1
    }
}

void HighScores::ClearLocalScores() {
    SettingsStore& st = store();
    for (int n = 0; n < MAXENTRIES; ++n) {
        st.set(keys::LScore(n), 0);
        st.set(keys::LScoreName(n), sp::kEmptyName);
        st.set(keys::GScore(n), 0);
        st.set(keys::GScoreName(n), sp::kEmptyName);
    }
    st.flush();
}

std::string HighScores::CreateHash(const std::string& input) const { return sp::CreateHash(input); }

Routine HighScores::PostScoreToServer(std::string name, int score, int score2) {
    // The table format cannot carry tabs or line feeds, so the name sent (and
    // hashed) has blanks in their place; the local tables keep the name as typed.
    const std::string wire = sp::wireName(name);
    const std::string scoreText = std::to_string(score);
    const std::string score2Text = std::to_string(score2);
    const std::string hash = sp::toLower(CreateHash(wire + scoreText + score2Text + secretKey));
    FormFields form;
    form.emplace_back("name", wire);
    form.emplace_back("score", scoreText);
    form.emplace_back("score2", score2Text);
    form.emplace_back("hash", hash);
    SetPleaseWait(true);
    ++requestsInFlight_;
    const WebAnswer answer = co_await webRequest(engine().web(), PostScoreUrl, std::move(form));
    --requestsInFlight_;
    if (sp::isPostAccepted(answer.text)) {
        startRoutine(GetScoreFromServer());
        co_return;
    }
    if (answer.status == 0 || (answer.ok() && answer.text.empty())) {
        SetOffline(true);  // the request failed: the server cannot be reached
        co_return;
    }
    // The server answered and did not store the score: it is reachable, so the
    // table as fetched stays; a refusal with a status says why.
    if (!answer.ok()) SetRefused(refusalReason(answer.status, answer.refusal));
    if (requestsInFlight_ == 0) SetPleaseWait(false);  // no other answer is coming to wait for
}

std::string HighScores::refusalReason(int status, const std::string& body) {
    return body.empty() ? "HTTP " + std::to_string(status) : body + " (HTTP " + std::to_string(status) + ")";
}

Routine HighScores::GetScoreFromServer() {
    ServerScoreString.clear();
    SetPleaseWait(true);
    FormFields form;
    form.emplace_back("limit", "100");
    ++requestsInFlight_;
    std::string body = co_await webPost(engine().web(), GetHighscoreUrl, std::move(form));
    --requestsInFlight_;
    // An empty body is how a failed request shows itself. The rows already in memory are saved and
    // stay on the board, and ServerFound becomes MISSING.
    if (body.empty()) {
        ServerFound = MISSING;
        SaveLocalScores();
        SetOffline(true);
        co_return;
    }
    // Any other answer proves the server can be reached, so an earlier offline notice is taken
    // down even if the rows turn out to be malformed.
    ServerFound = OURSERVER;
    if (Offline) SetOffline(false);
    SetPleaseWait(false);
    ServerScoreString = body;
    const sp::TableRead read = sp::applyTableAnswer(ServerScoreString, GScores);
    for (int i = 0; i < read.rows; ++i) store().set(keys::extra(i), GScores[i].Score2);
    if (read.bad) co_return;  // the rows read stay in memory; nothing is saved
    SaveLocalScores();
}

// Waits between the click and the scene change so the sound can play. Without an audio source the
// change still comes after the same delay.
Routine HighScores::LoadScene(std::string scene, float delay) {
    if (AudioSource* a = audiosource.get()) a->playOneShot(SFX_PressedMenu);
    co_await wait(delay);
    loadScene(scene);
}

void HighScores::OnGlobalPressed() {
    ShowingLocal = false;
    if (EarthObject) EarthObject->setActive(true);
    // Returns to the page of the last insert into this table, where the highlighted row is.
    // ShowingLocal and page have to be set before UpdateScores, which draws from both.
    page = Gpage;
    UpdateScores();
}

void HighScores::OnLocalPressed() {
    ShowingLocal = true;
    if (EarthObject) EarthObject->setActive(false);
    page = Lpage;
    UpdateScores();
}

// ---------------------------------------------------------------- platform leaderboard

SocialService* HighScores::social() const { return engine().social(); }

void HighScores::pumpSocial() {
    // One pump serves all requests. A request made from inside a platform callback needs no second
    // one, because the running loop tests busy again after each poll.
    if (!pumping_) startRoutine(PumpSocial());
}

// Hands the platform's answers over between frames, like web answers.
Routine HighScores::PumpSocial() {
    pumping_ = true;
    while (SocialService* s = social()) {
        if (!s->busy()) break;
        co_await nextFrame();
        // Looked up again after the frame, since the service may have gone while the coroutine was
        // suspended.
        if (SocialService* again = social()) again->poll(engine().realtime());
    }
    pumping_ = false;
}

Routine HighScores::AnswerSignInLater(bool success) {
    // The one-frame delay lets start finish its remaining steps before the failure changes state
    // and starts a fetch.
    co_await nextFrame();
    ProcessAuthentication(success);
}

// Success starts the chain DoLeaderboard, DidLoadScores, DidLoadProfiles, each step called by the
// answer to the one before. Failure falls back to the score server, whose fetch turns the waiting
// display on again.
void HighScores::ProcessAuthentication(bool success) {
    if (success) {
        state = IDLE;
        ServerFound = GAMECENTRE;
        DoLeaderboard();
        return;
    }
    SetPleaseWait(false);
    ServerWanted = OURSERVER;
    ServerFound = NONE;
    startRoutine(GetScoreFromServer());
    if (currentscore > 0) {
        state = SHOWKEYBOARD;
    } else {
        state = IDLE;
        UpdateScores();
    }
}

void HighScores::DoLeaderboard() {
    // Kept as a member because AddHighScore later reports to the same id. The range asks for ranks
    // 1 to 100, which matches the table size.
    Leaderboard = LeaderboardQuery{};
    Leaderboard.id = "Test2_L";
    Leaderboard.from = 1;
    Leaderboard.count = 100;
    SocialService* s = social();
    if (!s) return;
    auto guard = object()->weak_from_this();
    s->loadScores(Leaderboard, [this, guard](bool ok, std::vector<LeaderboardEntry> entries) {
        if (guard.expired()) return;
        loadedEntries_ = std::move(entries);
        DidLoadScores(ok);
    });
    pumpSocial();
}

void HighScores::DidLoadScores(bool /*result*/) {
    NumScores = static_cast<int>(loadedEntries_.size());
    userIDs.assign(static_cast<size_t>(NumScores), std::string());
    // Copies no more rows than the table holds, whatever the platform returns. With fewer than 100
    // entries, the remaining rows keep their earlier content.
    const int n = std::min(NumScores, MAXENTRIES);
    for (int i = 0; i < n; ++i) {
        userIDs[i] = loadedEntries_[i].playerId;
        // The platform's values are 64-bit; the table keeps their low 32 bits.
        GScores[i].SetScore(static_cast<int32_t>(static_cast<uint32_t>(loadedEntries_[i].value)));
    }
    SocialService* s = social();
    if (!s) return;
    auto guard = object()->weak_from_this();
    s->loadProfiles(userIDs, [this, guard](std::vector<PlayerProfile> profiles) {
        if (!guard.expired()) DidLoadProfiles(std::move(profiles));
    });
    pumpSocial();
}

void HighScores::DidLoadProfiles(std::vector<PlayerProfile> profiles) {
    // Names are matched by position, so profile i has to belong to userIDs[i], which was filled
    // from the entry behind row i.
    for (int i = 0; i < static_cast<int>(profiles.size()) && i < MAXENTRIES && i < NumScores; ++i)
        GScores[i].UserName = profiles[i].userName;
    SetPleaseWait(false);
    if (ServerFound == GAMECENTRE) SetGameCentre(true);
    if (currentscore > 0) {
        if (SocialService* s = social()) Player.UserName = s->localUserName();
        // Only entered now, because the platform's rows are copied over GScores from index 0 and
        // would have overwritten an earlier insert. ServerFound is GAMECENTRE on this path, so the
        // score is also reported to the platform.
        AddHighScore(Player);
    }
    SaveLocalScores();
    ShowingLocal = false;
    UpdateScores();
}

// ---------------------------------------------------------------- hooks (the board gives them effect)

void HighScores::SetPleaseWait(bool) {}
void HighScores::SetOffline(bool offline) { Offline = offline; }
void HighScores::SetRefused(const std::string& why) { Refused = why; }
void HighScores::SetGameCentre(bool) {}
void HighScores::UpdateScores() {}
void HighScores::SetKeyboardNameLabel(const std::string&) {}
void HighScores::ShowScores(bool) {}

// Plays through the source on this object, unlike LoadScene, which uses the audiosource field.
// Without a source the clip is skipped.
void HighScores::playOwn(const std::string& clip) {
    if (AudioSource* a = object()->getComponent<AudioSource>()) a->playOneShot(clip);
}

void HighScores::describe(ScriptInfo<HighScores>& s) {
    DW_FIELDS(s, NumRows, RowHeight, automatico, AndroidUseServer, DefaultUseServer, EditorUseServer);
    DW_FIELDS(s, IOSUseServer, OSXUseServer, DebugServer, teclado, Sfx_keyboardoff, KeyboardAnimSpeed);
    DW_FIELDS(s, EarthObject, SFX_PressedMenu, audiosource);
    // Working values, readable through the driver.
    DW_FIELDS(s, currentscore, currentscore2, Score1, Extra1, Lhighlightidx, Ghighlightidx, Lpage, Gpage);
    DW_FIELDS(s, page, ShowingLocal, InPleaseWait, InGameCentre, ServerScoreString, NumScores, Dir);
    DW_FIELDS(s, TimePassed);
    DW_METHODS(s, ClearLocalScores, OnGlobalPressed, OnLocalPressed);
}
DW_REGISTER(HighScores);

}  // namespace dw::game
