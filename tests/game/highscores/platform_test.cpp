// The platform leaderboard chain with the scripted service, and the local
// platform service on disk with its overlay views.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/services/social_service.h"
#include "tests/game/highscores/rank_board.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using dw::game::HighScores;
using hstest::Rank;

namespace {

// The real scene with one setting changed from 2 to 1, which makes the board try the platform
// sign-in before the score server. sceneWith reports a failure if the text to replace is no longer
// in the file.
std::string platformRank() { return Rank::sceneWith("\"AndroidUseServer\": 2", "\"AndroidUseServer\": 1"); }

struct Platform : Rank {
    dw::ScriptedSocialService social;
    Platform() {
        engine().setSocial(&social);
        social.clock = [this] { return engine().realtime(); };
        for (int i = 0; i < 40; ++i) social.entries.push_back({"id" + std::to_string(i), 5000 - i});
    }
    void openPlatform() {
        ASSERT_TRUE(loadText("rank", platformRank()));
        step();
    }
    void settle(int frames = 30) { step(frames); }
};

}  // namespace

TEST(HighScoresPlatform, FortyEntriesFillTheirRowsAndTheScoreIsReported) {
    Platform p;
    // The delay keeps sign-in unanswered during the opening frame, which is why the opening's
    // entry is still posted to the score server.
    p.social.signInDelay = 0.05;
    p.social.scoresDelay = 0.05;
    p.social.entries[38].value = (int64_t{1} << 32) + 4900;  // above 32 bits: its low 32 bits
    // The low half is 0x80000000, which as a signed 32-bit number is INT32_MIN, so this entry
    // sorts below the player's 800.
    p.social.entries[39].value = int64_t{0x180000000};       // whose low 32 bits read negative
    // A saved row beyond the 40 platform rows. The opening's entry moves it from 45 to 46, and the
    // entry made after sign-in moves it to 47.
    p.store().setInt("45GScore", 12);
    p.store().setString("45GScoreName", "kept");
    p.handOff(800, 5, "ana");
    p.openPlatform();
    auto& hs = p.hs();
    EXPECT_EQ(p.social.signIns, 1);
    EXPECT_EQ(p.web.count("postScore"), 1u) << "the opening's entry posts: sign-in has not answered yet";
    p.settle();

    EXPECT_EQ(hs.ServerFound, HighScores::GAMECENTRE);
    ASSERT_EQ(p.social.queries.size(), 1u);
    EXPECT_EQ(p.social.queries[0].id, "Test2_L");
    EXPECT_EQ(p.social.queries[0].from, 1);
    EXPECT_EQ(p.social.queries[0].count, 100);
    EXPECT_EQ(hs.NumScores, 40);
    ASSERT_EQ(p.social.profileRequests.size(), 1u);
    EXPECT_EQ(p.social.profileRequests[0].size(), 40u);

    // the platform user's entry went above the platform rows that it beats
    ASSERT_EQ(p.social.reports.size(), 1u);
    EXPECT_EQ(p.social.reports[0], (std::pair<int64_t, std::string>{800, "Test2_L"}));
    EXPECT_EQ(hs.GScores[0].UserName, "name-of-id0");
    EXPECT_EQ(hs.GScores[0].Score, 5000);
    EXPECT_EQ(hs.GScores[38].Score, 4900);
    // 800 is below the 4900 in row 38 and above the negative score in row 39, so it takes row 39
    // and pushes id39 down to row 40.
    EXPECT_EQ(hs.GScores[39].UserName, "PlatformUser");
    EXPECT_EQ(hs.Ghighlightidx, 39);
    EXPECT_EQ(hs.GScores[40].UserName, "name-of-id39");
    EXPECT_EQ(hs.GScores[40].Score, INT32_MIN);
    EXPECT_EQ(hs.GScores[40].ScoreTxt, "-2147483648");
    // rows from 40 on kept what they held (the opening's entry had moved them down one)
    EXPECT_EQ(hs.GScores[41].UserName, "- Empty -");
    EXPECT_EQ(hs.GScores[47].UserName, "kept");
    // The local table holds the same 800 twice: first entered as "ana" in the opening, then under
    // the platform's name once signed in, with the newer on top.
    EXPECT_EQ(hs.LScores[0].UserName, "PlatformUser");
    EXPECT_EQ(hs.LScores[1].UserName, "ana");
    EXPECT_EQ(p.web.count("postScore"), 1u) << "entries while signed in report instead of posting";
    EXPECT_TRUE(p.at("Canvas/GameCenterButtons")->activeSelf());
    EXPECT_FALSE(hs.ShowingLocal);
    EXPECT_FALSE(hs.InPleaseWait);
    const auto lines = p.engine().log().all();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Reported score successfully"), lines.end());

    // The first handler opens the leaderboard view and OnRankPressed opens the achievements.
    hs.OnGameCenterPressed();
    hs.OnRankPressed();
    EXPECT_EQ(p.social.leaderboardViews, 1);
    EXPECT_EQ(p.social.achievementViews, 1);
}

TEST(HighScoresPlatform, NoScoreMeansNoReportAndNoKeyboard) {
    Platform p;
    // The refusal matters only for the entry made by hand below, since a score of 0 reports
    // nothing in the opening.
    p.social.reportSucceeds = false;
    p.handOff(0, 0, "ana");
    p.openPlatform();
    p.settle();
    EXPECT_EQ(p.hs().ServerFound, HighScores::GAMECENTRE);
    EXPECT_TRUE(p.social.reports.empty());
    EXPECT_EQ(p.hs().state, HighScores::IDLE);
    EXPECT_FALSE(p.at("Teclado")->activeSelf());
    p.hs().AddHighScore(p.hs().Player);
    p.settle(3);
    const auto lines = p.engine().log().all();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to report score"), lines.end());
}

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
        // ServerFound stays NONE because the fallback fetch is sent but the test never answers it.
        EXPECT_EQ(hs.ServerFound, HighScores::NONE);
        EXPECT_EQ(p.web.count("getHighscore"), 1u);
        EXPECT_TRUE(p.social.queries.empty());
        EXPECT_EQ(p.at("Teclado")->activeSelf(), score > 0) << "the keyboard opens only with a score";
        EXPECT_EQ(hs.state, score > 0 ? HighScores::SHOWINGKEYBOARD : HighScores::IDLE);
        EXPECT_FALSE(p.at("Canvas/GameCenterButtons")->activeSelf());
    }
}

TEST(HighScoresPlatform, LocalServiceKeepsTheLeaderboardOnDisk) {
    const dwtest::TempDir tmp("dw-hs-social");
    const fs::path dir = tmp / "social";  // made by the service
    dw::LocalSocialService::Options o;
    o.dataDir = dir;
    o.userName = "me";
    double now = 0;
    auto run = [&](dw::SocialService& s) {
        // Callbacks arrive from inside poll, so a request needs a run afterwards before its result
        // can be checked. The clock moves on by 0.1 at each poll.
        for (int i = 0; i < 3; ++i) s.poll(now += 0.1);
    };
    {
        dw::LocalSocialService s(o);
        bool signedIn = false, reported = false;
        s.authenticate([&](bool ok) { signedIn = ok; });
        EXPECT_FALSE(signedIn) << "answers come through poll";
        run(s);
        ASSERT_TRUE(signedIn);
        s.reportScore(400, "Test2_L", [&](bool ok) { reported = ok; });
        s.reportScore(250, "Test2_L", [&](bool) {});  // lower: the best stays
        s.reportScore(1, "../escape", [&](bool ok) { EXPECT_FALSE(ok); });
        run(s);
        EXPECT_TRUE(reported);
    }
    EXPECT_TRUE(fs::exists(dir / "leaderboards" / "Test2_L.tsv"));
    // An unrefused "../escape" would have climbed out of the leaderboards folder and landed here.
    EXPECT_FALSE(fs::exists(dir / "escape.tsv"));
    {
        std::ofstream add(dir / "leaderboards" / "Test2_L.tsv", std::ios::app);
        // Rows are id, value and name split by tabs. The line without tabs is skipped on loading,
        // and the value exceeds 32 bits to show that it is kept whole.
        add << "rival\t9000000000\tRival\n" << "broken line\n";
    }
    dw::LocalSocialService s(o);
    std::vector<dw::LeaderboardEntry> got;
    std::vector<dw::PlayerProfile> profiles;
    s.authenticate([](bool) {});
    run(s);
    s.loadScores({"Test2_L", 1, 100}, [&](bool ok, std::vector<dw::LeaderboardEntry> e) {
        EXPECT_TRUE(ok);
        got = std::move(e);
    });
    run(s);
    ASSERT_EQ(got.size(), 2u);
    // The rival was appended last but comes first, so the service sorts by value and not by file
    // order.
    EXPECT_EQ(got[0].playerId, "rival");
    EXPECT_EQ(got[0].value, 9000000000);
    EXPECT_EQ(got[1].value, 400);
    s.loadProfiles({"rival", "local"}, [&](std::vector<dw::PlayerProfile> p) { profiles = std::move(p); });
    run(s);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].userName, "Rival");
    EXPECT_EQ(profiles[1].userName, "me");

    o.signInSucceeds = false;
    dw::LocalSocialService refused(o);
    // Starts as true, so the check fails too if the callback never comes.
    bool answer = true;
    refused.authenticate([&](bool ok) { answer = ok; });
    run(refused);
    EXPECT_FALSE(answer);
}

TEST(HighScoresPlatform, LocalViewsAreOverlayScreensThatClose) {
    const dwtest::TempDir tmp("dw-hs-view");
    const fs::path dir = tmp / "social";
    dw::LocalSocialService::Options o;
    o.dataDir = dir;
    dw::LocalSocialService social(o);
    Rank r;
    r.engine().setSocial(&social);
    ASSERT_TRUE(r.loadText("rank", platformRank()));
    r.step(5);
    ASSERT_EQ(r.hs().ServerFound, HighScores::GAMECENTRE);
    r.d.handle({{"cmd", "press"}, {"path", "Canvas/GameCenterButtons/Leaderboards"}});
    auto* view = r.at("PlatformView");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(r.text("PlatformView/Text").find("Test2_L"), std::string::npos);
    r.d.handle({{"cmd", "press"}, {"path", "PlatformView/Close"}});
    r.step();
    EXPECT_EQ(r.at("PlatformView"), nullptr);
}
