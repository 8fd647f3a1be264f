#pragma once
// The high-score screen: the local and the global table of 100 rows, their
// storage in the store, the opening sequence, the score server's two requests,
// the platform leaderboard chain and the 3D keyboard's state machine. The board
// that shows it all is the subclass HighScoresuGUI; here the five display hooks
// do nothing.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "protocol/score_row.h"
#include "engine/services/social_service.h"

namespace dw::game {

class HighScores : public Script {
    DW_COMPONENT(HighScores)
public:
    static constexpr int MAXKEYS = 40;
    static constexpr int MAXNAME = 10;
    static constexpr int MAXENTRIES = 100;

    enum State { IDLE = 0, SHOWKEYBOARD = 1, SHOWINGKEYBOARD = 2 };
    enum Server { NONE = 0, GAMECENTRE = 1, OURSERVER = 2, MISSING = 3 };

    struct key_struct {
        int Index = 0;
        ObjRef game_object;
        std::string name_txt;
        char16_t character = u' ';
        Vec3 Startpos;
        key_struct(int index, ObjRef object, std::string name, char16_t ch)
            : Index(index), game_object(object), name_txt(std::move(name)), character(ch) {}
    };

    HighScores();

    // --- scene data
    int NumRows = 10;
    float RowHeight = 40.0f;
    int automatico = 0;
    int AndroidUseServer = OURSERVER;
    // Other builds' choices; this build reads only AndroidUseServer.
    int DefaultUseServer = OURSERVER, EditorUseServer = OURSERVER, IOSUseServer = GAMECENTRE,
        OSXUseServer = GAMECENTRE;
    bool DebugServer = false;
    ObjRef teclado;
    std::string Sfx_keyboardoff;
    float KeyboardAnimSpeed = 0.0f;
    ObjRef EarthObject;
    std::string SFX_PressedMenu;
    Ref<AudioSource> audiosource;

    // --- the tables and the player's row
    std::array<Highscores_struct, MAXENTRIES> LScores{}, GScores{};
    Highscores_struct Player;
    int currentscore = 0, currentscore2 = 0;
    int Score1 = 0, Extra1 = 0;
    int Lhighlightidx = 0, Ghighlightidx = 0;
    int Lpage = 0, Gpage = 0, page = 0;
    bool ShowingLocal = false;
    bool InPleaseWait = false, InGameCentre = false;

    // --- services
    Server ServerWanted = NONE, ServerFound = NONE;
    std::string ServerScoreString;
    std::string PostScoreUrl, GetHighscoreUrl;
    LeaderboardQuery Leaderboard;
    std::vector<std::string> userIDs;
    int NumScores = 0;

    // --- keyboard
    State state = IDLE;
    float Dir = 0.0f, TimePassed = 0.0f;
    std::vector<key_struct> keys;

    void awake() override;
    void start() override;   // the opening sequence
    void update() override;  // the keyboard's state machine

    void AddHighScore(Highscores_struct player);
    void LoadLocalScores();
    void SaveLocalScores();
    void ClearLocalScores();
    std::string CreateHash(const std::string& input) const;

    Routine PostScoreToServer(std::string name, int score, int score2);
    Routine GetScoreFromServer();
    Routine LoadScene(std::string scene, float delay);

    void OnGlobalPressed();
    void OnLocalPressed();

    void ProcessAuthentication(bool success);
    void DoLeaderboard();
    void DidLoadScores(bool result);
    void DidLoadProfiles(std::vector<PlayerProfile> profiles);

    // Display hooks, in slot order.
    virtual void SetPleaseWait(bool state);
    virtual void SetGameCentre(bool state);
    virtual void UpdateScores();
    virtual void SetKeyboardNameLabel(const std::string& text);
    virtual void ShowScores(bool show);
    // A score-server request failed (true) or a table came (false): the board
    // says so and shows the saved table instead of waiting for good.
    virtual void SetOffline(bool offline);
    bool Offline = false;
    // The score server answered the post with a refusal (banned, bad hash, rate
    // limited, busy): not offline, the board stays as fetched and says why.
    virtual void SetRefused(const std::string& why);
    std::string Refused;  // the last refusal's reason, "" while none
    static std::string refusalReason(int status, const std::string& body);

    // The table insert on its own (no store, no service): the index, or -1.
    static int insertRow(std::array<Highscores_struct, MAXENTRIES>& table, const Highscores_struct& row);

    static void describe(ScriptInfo<HighScores>& s);

protected:
    void do_keyhit(const RaycastHit& hit);
    int rowsPerPage() const { return NumRows < 1 ? 1 : NumRows; }
    void playOwn(const std::string& clip);

private:
    // The opening sequence's steps, in start()'s order.
    void takeHandOff();
    void askForTheTable();
    void enterPlayersRow();

    SocialService* social() const;
    int requestsInFlight_ = 0;  // score-server requests not answered yet
    void pumpSocial();
    Routine PumpSocial();
    Routine AnswerSignInLater(bool success);

    // Not scene data: read from the game's settings, never shown or logged.
    std::string secretKey;
    std::vector<LeaderboardEntry> loadedEntries_;
    std::function<void(bool)> reportHandler_;
    bool pumping_ = false;
};

}  // namespace dw::game
