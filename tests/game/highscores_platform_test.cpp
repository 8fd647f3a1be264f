// The platform leaderboard chain with the scripted service, the local platform
// service on disk, the rank rows shown outside the board, and the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/frontend/posicaoRank.h"
#include "game/frontend/rankglobal.h"
#include "game/frontend/uirank.h"
#include "game/highscores/social_service.h"
#include "highscores_support.h"

namespace fs = std::filesystem;
using dw::game::HighScores;
using hstest::Rank;

namespace {

// Takes the shipped rank scene and changes one setting, so these tests run the real layout with
// the board starting at the platform service instead of the score server.
std::string platformRank() {
    std::ifstream in(std::string(DUSKWARD_SOURCE_DIR) + "/content/scenes/rank.json");
    std::stringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    const std::string from = "\"AndroidUseServer\": 2";
    // The search text must match the scene file to the character. If it is not found, find returns
    // npos and replace throws out_of_range, which fails the test instead of running it with the
    // wrong setting.
    t.replace(t.find(from), from.size(), "\"AndroidUseServer\": 1");
    return t;
}

// Adds a scripted platform service to the driver, with forty entries: id0 with 5000 down to id39
// with 4961. Tests adjust the service and hand off a score first, then call openPlatform, because
// the opening runs in that first frame.
struct Platform : Rank {
    dw::ScriptedSocialService social;
    Platform() {
        engine().addService(&social);
        // Delays are measured on the engine's clock, so they pass by stepping frames and not by
        // real waiting.
        social.clock = [this] { return engine().realtime(); };
        for (int i = 0; i < 40; ++i) social.entries.push_back({"id" + std::to_string(i), 5000 - i});
    }
    void openPlatform() {
        ASSERT_TRUE(loadText(platformRank()));
        step();
    }
    // Sign-in, scores and profiles are answered one after the other, so the chain needs several
    // frames to come to rest.
    void settle(int frames = 30) { step(frames); }
};

}  // namespace

TEST(HighScoresPlatform, FortyEntriesFillTheirRowsAndTheScoreIsReported) {
    Platform p;
    // With a delay, sign-in is still open during the first frame. That is what makes the opening's
    // entry go to the score server before the platform takes over.
    p.social.signInDelay = 0.05;
    p.social.scoresDelay = 0.05;
    p.social.entries[38].value = (int64_t{1} << 32) + 4900;  // above 32 bits: its low 32 bits
    // Its low half is 0x80000000, which as a signed 32-bit number is INT32_MIN.
    p.social.entries[39].value = int64_t{0x180000000};       // whose low 32 bits read negative
    // A saved row at index 45, beyond the forty platform rows, shows later what happens to rows
    // the platform does not fill.
    p.store().setInt("45GScore", 12);
    p.store().setString("45GScoreName", "kept");
    p.handOff(800, 5, "ana");
    p.openPlatform();
    auto& hs = p.hs();
    EXPECT_EQ(p.social.signIns, 1);
    // One frame has been played and the sign-in delay has not run out.
    EXPECT_EQ(p.web.count("postScore"), 1u) << "the opening's entry posts: sign-in has not answered yet";
    p.settle();

    EXPECT_EQ(hs.ServerFound, HighScores::GAMECENTRE);
    ASSERT_EQ(p.social.queries.size(), 1u);
    EXPECT_EQ(p.social.queries[0].id, "Test2_L");
    EXPECT_EQ(p.social.queries[0].from, 1);
    EXPECT_EQ(p.social.queries[0].count, 100);
    EXPECT_EQ(hs.NumScores, 40);
    // The names are asked for in one request with all forty ids, not row by row.
    ASSERT_EQ(p.social.profileRequests.size(), 1u);
    EXPECT_EQ(p.social.profileRequests[0].size(), 40u);

    // the platform user's entry went above the platform rows that it beats
    ASSERT_EQ(p.social.reports.size(), 1u);
    EXPECT_EQ(p.social.reports[0], (std::pair<int64_t, std::string>{800, "Test2_L"}));
    // The shown name comes from the profile answer; the entry itself carries just an id and a
    // value.
    EXPECT_EQ(hs.GScores[0].UserName, "name-of-id0");
    EXPECT_EQ(hs.GScores[0].Score, 5000);
    EXPECT_EQ(hs.GScores[38].Score, 4900);
    // 800 is below the scores in rows 0 to 38, the last of them 4900, but above the INT32_MIN in
    // row 39. The user therefore lands at index 39 and pushes id39 down to 40.
    EXPECT_EQ(hs.GScores[39].UserName, "PlatformUser");
    EXPECT_EQ(hs.Ghighlightidx, 39);
    EXPECT_EQ(hs.GScores[40].UserName, "name-of-id39");
    EXPECT_EQ(hs.GScores[40].Score, INT32_MIN);
    EXPECT_EQ(hs.GScores[40].ScoreTxt, "-2147483648");
    // rows from 40 on kept what they held (the opening's entry had moved them down one)
    EXPECT_EQ(hs.GScores[41].UserName, "- Empty -");
    // Saved at index 45, moved to 46 by the opening's entry and to 47 by the platform user's
    // entry.
    EXPECT_EQ(hs.GScores[47].UserName, "kept");
    // Both entries carry 800, so a new score equal to an older one is placed above it.
    EXPECT_EQ(hs.LScores[0].UserName, "PlatformUser");
    EXPECT_EQ(hs.LScores[1].UserName, "ana");
    EXPECT_EQ(p.web.count("postScore"), 1u) << "entries while signed in report instead of posting";
    EXPECT_TRUE(p.obj("Canvas/GameCenterButtons")->activeSelf());
    EXPECT_FALSE(hs.ShowingLocal);
    EXPECT_FALSE(hs.InPleaseWait);
    // The report's outcome is seen in the engine log; the board shows no other sign of it here.
    const auto lines = p.engine().log().all();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Reported score successfully"), lines.end());

    hs.OnGameCenterPressed();
    hs.OnRankPressed();
    EXPECT_EQ(p.social.leaderboardViews, 1);
    EXPECT_EQ(p.social.achievementViews, 1);
}

TEST(HighScoresPlatform, NoScoreMeansNoReportAndNoKeyboard) {
    Platform p;
    // Reports are made to fail, which matters for the direct AddHighScore call below; the opening
    // itself must not report at all.
    p.social.reportSucceeds = false;
    p.handOff(0, 0, "ana");
    p.openPlatform();
    p.settle();
    EXPECT_EQ(p.hs().ServerFound, HighScores::GAMECENTRE);
    EXPECT_TRUE(p.social.reports.empty());
    EXPECT_EQ(p.hs().state, HighScores::IDLE);
    EXPECT_FALSE(p.obj("Teclado")->activeSelf());
    // Adding directly gets past the opening's check for a score, so a report is sent and its
    // failure has to reach the log.
    p.hs().AddHighScore(p.hs().Player);
    p.settle(3);
    const auto lines = p.engine().log().all();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to report score"), lines.end());
}

// Runs once without and once with a score, because the fallback fetches the table in both cases
// but asks for a name in just one.
TEST(HighScoresPlatform, SignInFailureFallsBackToTheScoreServer) {
    for (int score : {0, 300}) {
        SCOPED_TRACE(score);
        Platform p;
        p.social.signInSucceeds = false;
        p.handOff(score, 2, "ana");
        p.openPlatform();
        p.settle(3);
        auto& hs = p.hs();
        EXPECT_EQ(hs.ServerWanted, HighScores::OURSERVER);
        // The web double holds the table request until a test replies. No reply is given here, so
        // the board wants the score server but has not found it yet.
        EXPECT_EQ(hs.ServerFound, HighScores::NONE);
        EXPECT_EQ(p.web.count("getHighscore"), 1u);
        EXPECT_TRUE(p.social.queries.empty());
        EXPECT_EQ(p.obj("Teclado")->activeSelf(), score > 0) << "the keyboard opens only with a score";
        EXPECT_EQ(hs.state, score > 0 ? HighScores::SHOWINGKEYBOARD : HighScores::IDLE);
        EXPECT_FALSE(p.obj("Canvas/GameCenterButtons")->activeSelf());
    }
}

TEST(HighScoresPlatform, LocalServiceKeepsTheLeaderboardOnDisk) {
    const fs::path dir = fs::temp_directory_path() / ("dw-hs-social-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run could add entries and upset the
    // counts below.
    fs::remove_all(dir);
    dw::LocalSocialService::Options o;
    o.dataDir = dir;
    o.userName = "me";
    double now = 0;
    // Three polls, each 0.1 later. The time is shared by all the services in this test, so it
    // keeps rising from one to the next.
    auto run = [&](dw::SocialService& s) {
        for (int i = 0; i < 3; ++i) s.poll(now += 0.1);
    };
    {
        // This service lives in its own block, so the second one below can know the scores only
        // from the disk.
        dw::LocalSocialService s(o);
        bool signedIn = false, reported = false;
        s.authenticate([&](bool ok) { signedIn = ok; });
        EXPECT_FALSE(signedIn) << "answers come through poll";
        run(s);
        ASSERT_TRUE(signedIn);
        s.reportScore(400, "Test2_L", [&](bool ok) { reported = ok; });
        s.reportScore(250, "Test2_L", [&](bool) {});  // lower: the best stays
        // A board id that would lead out of the leaderboards folder is refused, and the file check
        // below confirms that nothing was written there.
        s.reportScore(1, "../escape", [&](bool ok) { EXPECT_FALSE(ok); });
        run(s);
        EXPECT_TRUE(reported);
    }
    EXPECT_TRUE(fs::exists(dir / "leaderboards" / "Test2_L.tsv"));
    EXPECT_FALSE(fs::exists(dir / "escape.tsv"));
    {
        // Appends by hand a row of id, value and name parted by tabs, then a line without that
        // form. The second must be skipped without losing the good rows.
        std::ofstream add(dir / "leaderboards" / "Test2_L.tsv", std::ios::app);
        add << "rival\t9000000000\tRival\n" << "broken line\n";
    }
    dw::LocalSocialService s(o);
    std::vector<dw::LeaderboardEntry> got;
    std::vector<dw::PlayerProfile> profiles;
    s.authenticate([](bool) {});
    run(s);
    // Asks for up to 100 entries from rank 1.
    s.loadScores({"Test2_L", 1, 100}, [&](bool ok, std::vector<dw::LeaderboardEntry> e) {
        EXPECT_TRUE(ok);
        got = std::move(e);
    });
    run(s);
    // Two entries: the rival and the user's best. The lower report of 250 neither replaced the 400
    // nor added a row.
    ASSERT_EQ(got.size(), 2u);
    // The rival was appended last but comes first, so entries are ordered by value and not by
    // their place in the file. Its value needs more than 32 bits and must arrive whole.
    EXPECT_EQ(got[0].playerId, "rival");
    EXPECT_EQ(got[0].value, 9000000000);
    EXPECT_EQ(got[1].value, 400);
    s.loadProfiles({"rival", "local"}, [&](std::vector<dw::PlayerProfile> p) { profiles = std::move(p); });
    run(s);
    // Profiles come back in the order of the ids asked for. The name of "local" is the userName
    // from the options.
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].userName, "Rival");
    EXPECT_EQ(profiles[1].userName, "me");

    o.signInSucceeds = false;
    dw::LocalSocialService refused(o);
    // Starts as true, so the check fails both on a wrong answer and on a callback that never runs.
    bool answer = true;
    refused.authenticate([&](bool ok) { answer = ok; });
    run(refused);
    EXPECT_FALSE(answer);
    fs::remove_all(dir);
}

TEST(HighScoresPlatform, LocalViewsAreOverlayScreensThatClose) {
    const fs::path dir = fs::temp_directory_path() / ("dw-hs-view-" + std::to_string(::getpid()));
    dw::LocalSocialService::Options o;
    o.dataDir = dir;
    // Declared before the driver, so it is destroyed after it: the engine holds a plain pointer to
    // this service.
    dw::LocalSocialService social(o);
    Rank r;
    r.engine().addService(&social);
    ASSERT_TRUE(r.loadText(platformRank()));
    // The button belongs to the signed-in board, so sign-in gets a few frames to be answered
    // first.
    r.step(5);
    ASSERT_EQ(r.hs().ServerFound, HighScores::GAMECENTRE);
    // Presses go through the driver's command, which reaches the button by its path in the scene.
    r.d.handle({{"cmd", "press"}, {"path", "Canvas/GameCenterButtons/Leaderboards"}});
    auto* view = r.obj("PlatformView");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(r.text("PlatformView/Text").find("Test2_L"), std::string::npos);
    r.d.handle({{"cmd", "press"}, {"path", "PlatformView/Close"}});
    // The view is looked up again after one more frame, by which time it must be gone from the
    // scene.
    r.step();
    EXPECT_EQ(r.obj("PlatformView"), nullptr);
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- rank rows outside the board

TEST(RankDisplays, RowsReadWhatTheBoardPublished) {
    // The board leaves its rows in the settings store under numbered keys. This test writes those
    // keys itself and checks three kinds of reader, with no board in the scene.
    Rank r;
    r.store().setString("nomeglobal1", "ana");
    r.store().setString("scoreglobal1", "00000500");
    r.store().setString("nomeglobal12", "bob");
    r.store().setString("scoreglobal12", "00000012");
    r.store().setInt("3extra", 6);
    // All five readers sit on one object and find their text objects by name. Places 1, 12 and 7
    // cover a first place, a filled later place and one without stored keys.
    const std::string scene = R"({"objects": [
      {"name": "N1", "components": [{"type": "Text"}]}, {"name": "S1", "components": [{"type": "Text"}]},
      {"name": "N12", "components": [{"type": "Text"}]}, {"name": "S12", "components": [{"type": "Text"}]},
      {"name": "N7", "components": [{"type": "Text"}]}, {"name": "S7", "components": [{"type": "Text"}]},
      {"name": "U", "components": [{"type": "Text"}]}, {"name": "US", "components": [{"type": "Text"}]},
      {"name": "Rows", "components": [
        {"type": "posicaoRank", "posicao": 1, "nometx": "N1", "scoretx": "S1"},
        {"type": "posicaoRank", "posicao": 12, "nometx": "N12", "scoretx": "S12"},
        {"type": "posicaoRank", "posicao": 7, "nometx": "N7", "scoretx": "S7"},
        {"type": "uirank", "lugar": 12, "nametx": "U", "scoretx": "US"},
        {"type": "rankglobal", "lugar": 3}]}]})";
    std::string err;
    ASSERT_TRUE(r.engine().loadSceneFromText("rows", scene, &err)) << err;
    r.step();
    EXPECT_EQ(r.text("N1"), "ana");
    EXPECT_EQ(r.text("S1"), "00000500");
    // Later places get their number in front of the name, while place 1 shows the bare name.
    EXPECT_EQ(r.text("N12"), "12 - bob");
    // Nothing is stored for place 7, so the prefix stands alone and the score stays blank.
    EXPECT_EQ(r.text("N7"), "7 - ");
    EXPECT_EQ(r.text("S7"), "");
    EXPECT_EQ(r.text("U"), "bob");
    // lugar 3 selects the key "3extra".
    EXPECT_EQ(r.obj("Rows")->getComponent<dw::game::rankglobal>()->extra, 6);

    // Changing the keys after the first frame separates the reader that copies once from those
    // that read again.
    r.store().setString("nomeglobal12", "cid");
    r.store().setInt("3extra", 2);
    r.step();
    EXPECT_EQ(r.text("N12"), "12 - bob") << "shown once, at creation";
    EXPECT_EQ(r.text("U"), "cid") << "follows the key the next frame";
    EXPECT_EQ(r.obj("Rows")->getComponent<dw::game::rankglobal>()->extra, 2);
}

// ---------------------------------------------------------------- settings

TEST(HighScoresSettings, DefaultsThenFileThenEnvironmentAndNoSecretInWarnings) {
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("dw-hs-cfg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    namespace ss = dw::scoresettings;
    std::map<std::string, std::string> env;
    // Passed in place of the real getenv, so variables set on the machine that runs the test
    // cannot change the result.
    auto getenv = [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    env["XDG_CONFIG_HOME"] = dir.string();
    const fs::path file = dw::Configuration::defaultFile(getenv);
    EXPECT_EQ(file, dir / "duskward" / "settings.json");

    auto c = dw::Configuration::load(file, getenv);
    EXPECT_FALSE(c.fileRead());
    EXPECT_TRUE(c.warnings().empty());
    EXPECT_EQ(c.get(ss::kServerUrl), ss::kDefaultServerUrl);
    EXPECT_EQ(c.get(ss::kSecretKey), "000000");

    fs::create_directories(file.parent_path());
    {
        std::ofstream f(file);
        // The store page address is valid here, yet the environment's one must win over it below,
        // so precedence is not just a way to repair bad values.
        f << R"({"score_server_url": "https://scores.example.org", "score_secret_key": "98765x",
                "store_page_url": "https://shop.example.org", "score_timeout": 3})";
    }
    ::chmod(file.c_str(), 0644);
    env["DUSKWARD_SCORE_SECRET_KEY"] = "424242";
    env["DUSKWARD_STORE_PAGE_URL"] = "https://env.example.org";
    c = dw::Configuration::load(file, getenv);
    EXPECT_TRUE(c.fileRead());
    EXPECT_EQ(c.get(ss::kServerUrl), "https://scores.example.org");
    EXPECT_EQ(c.get(ss::kSecretKey), "424242");
    EXPECT_EQ(c.get(ss::kStorePageUrl), "https://env.example.org");
    EXPECT_EQ(c.get(ss::kTimeout), "10") << "a number is not text";
    // The count is exact, so the good settings and the two variables must add no warning of their
    // own.
    ASSERT_EQ(c.warnings().size(), 3u);  // bad secret, timeout not text, readable by others
    for (const auto& w : c.warnings()) {
        EXPECT_EQ(w.find("98765x"), std::string::npos) << w;
        EXPECT_EQ(w.find("424242"), std::string::npos) << w;
    }
    env["DUSKWARD_SCORE_SERVER_URL"] = "ftp://nowhere";
    c = dw::Configuration::load(file, getenv);
    // The address is refused for its scheme, and the earlier layer's value stands.
    EXPECT_EQ(c.get(ss::kServerUrl), "https://scores.example.org");
    fs::remove_all(dir);
}

// Settings that would fail later without a word are said at load: plain http to
// a host the web layer will not post to, a timeout out of range, a name the game
// does not read.
TEST(HighScoresSettings, SettingsThatWouldFailSilentlyAreWarnedAboutAtLoad) {
    namespace ss = dw::scoresettings;
    // Each case is one setting on its own; kept and warning are checked separately.
    struct Case {
        const char* name;
        const char* value;
        bool kept;
        const char* warning;  // "" for none
    };
    // The timeout cases mark the range: 0.1 is still accepted and 601 is not, while "nan" and
    // 1e-300 do parse as floating-point numbers but are no usable wait.
    const Case cases[] = {
        {ss::kServerUrl, "http://scores.example.org", true, "plain http is used only for loopback"},
        {ss::kServerUrl, "http://10.0.0.7:8080", true, "plain http is used only for loopback"},
        {ss::kServerUrl, "http://127.0.0.1:8080", true, ""},
        {ss::kServerUrl, "http://localhost", true, ""},
        {ss::kServerUrl, "http://[::1]:9000", true, ""},
        {ss::kServerUrl, "https://scores.example.org", true, ""},
        {ss::kServerUrl, "https://user@scores.example.org", false, "is not an https:// address"},
        {ss::kTimeout, "1e-300", false, "from 0.1 to 600"},
        {ss::kTimeout, "0.1", true, ""},
        {ss::kTimeout, "601", false, "from 0.1 to 600"},
        {ss::kTimeout, "nan", false, "from 0.1 to 600"},
        {ss::kSocialSignIn, "yes", false, "is not 0 or 1"},
        {"store_url", "https://shop.example.org", false, "unknown setting 'store_url'"},
    };
    const fs::path file = fs::temp_directory_path() / ("dw-cfg-warn-" + std::to_string(::getpid()) + ".json");
    auto noEnv = [](const char*) -> const char* { return nullptr; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        // Opening the stream truncates the file, so no setting of the case before is left in it.
        std::ofstream(file) << nlohmann::json{{c.name, c.value}}.dump();
        const auto config = dw::Configuration::load(file, noEnv);
        // For the unknown name, get must not hand back the value from the file.
        EXPECT_EQ(config.get(c.name) == c.value, c.kept);
        if (*c.warning == 0) {
            EXPECT_TRUE(config.warnings().empty()) << config.warnings().front();
        } else {
            ASSERT_EQ(config.warnings().size(), 1u);
            EXPECT_NE(config.warnings()[0].find(c.warning), std::string::npos) << config.warnings()[0];
        }
    }
    fs::remove(file);
}
