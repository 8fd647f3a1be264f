// The "rank" scene played through the driver, with web answers landing when
// each test says: the opening, the two requests and their answers, insertion,
// paging, the keyboard and the board's buttons.
#include <gtest/gtest.h>

#include "protocol/score_protocol.h"
#include "tests/game/highscores/rank_board.h"
#include "tests/support/save_peek.h"
#include "tests/support/temp_dir.h"

using hstest::Rank;
using dw::game::HighScores;

// Plays the score board against a scripted web: requests collect in r.web.requests in the order
// sent, and reply(i, text) answers the one at index i, after which a step() lets the waiting
// routine go on. An opening consumes the handed-over score, enters it in the global and local
// tables, asks for the server's table as request 0 and posts the score as request 1. Answers then
// change the tables, the store and the visible rows, which are checked through the HighScores
// object and the scene. Where handOff() is used it has to come before the scene opens, since the
// opening reads the score.
TEST(HighScoresOpening, HandedOverScoreIsConsumedPostedAndOpensTheKeyboard) {
    const dwtest::TempDir dir("dw-hs-open");
    const auto file = dir.file("save.db");
    {
        dw::DriverOptions o;
        o.storePath = file;
        Rank r(o);
        r.handOff(500, 3);
        // Puts the handed-over score in the file first, so the zeros read back below must come
        // from the opening. The -1 fallback tells a missing key from a stored 0.
        r.store().flush();
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();

        // the hand-off was zeroed and flushed at once, before anything else reached the disk
        EXPECT_EQ(dwtest::peekInt(file, "CurrentScore", -1), 0);
        EXPECT_EQ(dwtest::peekInt(file, "CurrentScore2", -1), 0);
        EXPECT_FALSE(dwtest::peekSave(file, "0LScore"));
        EXPECT_EQ(hs.currentscore, 500);
        EXPECT_EQ(hs.Player.Score2, 3);
        EXPECT_EQ(r.store().getInt("Highest"), 500);

        // fetch first, then the opening's post of the stored name
        ASSERT_EQ(r.web.requests.size(), 2u);
        EXPECT_EQ(r.web.requests[0].url, hstest::kFetchUrl);
        EXPECT_EQ(r.web.requests[0].fields, (dw::FormFields{{"limit", "100"}}));
        EXPECT_EQ(r.web.requests[1].url, hstest::kPostUrl);
        EXPECT_EQ(r.web.requests[1].fields,
                  (dw::FormFields{{"name", "ana"}, {"score", "500"}, {"score2", "3"},
                                  {"hash", "1b7619e40e1f73ec78976c0e6c268940"}}));  // md5("ana5003123456")

        // both tables got the row at the top; the board waits, the keyboard comes up
        EXPECT_EQ(hs.GScores[0].UserName, "ana");
        EXPECT_EQ(hs.LScores[0].Score, 500);
        EXPECT_EQ(hs.LScores[1].UserName, "- Empty -");
        EXPECT_EQ(r.store().getString("0LScoreName"), "ana");
        // The second score is saved under two schemes: the global table counts rows from 1 with
        // extra, the local one from 0 with extraa, so row 0 is 1extra and 0extraa.
        EXPECT_EQ(r.store().getInt("1extra"), 3);
        EXPECT_EQ(r.store().getInt("0extraa"), 3);
        // the opening hid the keyboard again; the same frame's state machine brought it up
        EXPECT_FALSE(r.at("Canvas/FrameContents")->activeSelf());
        EXPECT_EQ(r.rowName(0), "Loading, Please Wait...");
        EXPECT_TRUE(r.at("Teclado")->activeSelf());
        EXPECT_EQ(hs.state, HighScores::SHOWINGKEYBOARD);
        ASSERT_NE(r.at("HighScores")->getComponent<dw::AudioSource>(), nullptr);
        // The last sound is the one for hiding, which shows that the keyboard was put away during
        // the opening although it is visible now.
        EXPECT_EQ(r.at("HighScores")->getComponent<dw::AudioSource>()->lastPlayed, "keyboard_off");
    }
}

// With no score the board appears at once, yet the row of 0 is still inserted and posted. kim's 40
// keeps row 0 and the new row lands on 1, above the empty rows.
TEST(HighScoresOpening, WithoutAScoreTheBoardShowsAndAZeroRowIsStillEntered) {
    Rank r;
    r.handOff(0, 0);
    r.store().setInt("0LScore", 40);
    r.store().setString("0LScoreName", "kim");
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    EXPECT_TRUE(r.at("Canvas/FrameContents")->activeSelf());
    EXPECT_FALSE(r.at("Teclado")->activeSelf());
    EXPECT_EQ(hs.state, HighScores::IDLE);
    EXPECT_EQ(hs.LScores[0].UserName, "kim");
    EXPECT_EQ(hs.LScores[1].UserName, "ana");  // above the first row whose score is 0 or less
    EXPECT_EQ(hs.Lhighlightidx, 1);
    EXPECT_FALSE(r.store().hasKey("Highest")) << "a score of 0 never writes it";
    EXPECT_EQ(r.web.count("postScore"), 1u);
    r.step(5);
    EXPECT_EQ(hs.state, HighScores::IDLE);
}

// Whichever answer lands first, an accepted post issues a third request, and the answer to that
// one has the last word on the table.
TEST(HighScoresServer, FetchAndPostAnswersInEitherOrder) {
    for (bool fetchFirst : {true, false}) {
        SCOPED_TRACE(fetchFirst ? "fetch answers first" : "post answers first");
        Rank r;
        r.handOff(500, 3);
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();
        const std::string first = "srv\t9000\t5\nana\t500\t3\n";
        if (fetchFirst) {
            r.web.reply(0, first);
            r.step();
            // the redraw shows the loaded table with the inserted row, then the answer replaces it
            EXPECT_EQ(r.rowName(0), "ana");
            EXPECT_EQ(hs.GScores[0].UserName, "srv");
            EXPECT_EQ(hs.ServerFound, HighScores::OURSERVER);
            r.web.reply(1, "done");
            r.step();
        } else {
            r.web.reply(1, "done");
            r.step();
            ASSERT_EQ(r.web.requests.size(), 3u) << "an accepted post asks for the table again";
            r.web.reply(0, first);
            r.step();
        }
        ASSERT_EQ(r.web.requests.size(), 3u);
        EXPECT_EQ(r.web.requests[2].url, hstest::kFetchUrl);
        r.web.reply(2, "srv\t9000\t5\nana\t500\t3\nana\t500\t3\n");
        r.step();
        EXPECT_EQ(hs.GScores[2].UserName, "ana");
        EXPECT_EQ(hs.GScores[3].UserName, "- Empty -");
        EXPECT_EQ(hs.ServerScoreString, "srv\t9000\t5\nana\t500\t3\nana\t500\t3\n");
        EXPECT_EQ(r.store().getString("0GScoreName"), "srv");
        // The second scores are 5, 3, 3. The fetch writes them to 0extra, 1extra and 2extra; the
        // save then writes 5, 3, 3, 0 from 1extra on, so 1extra ends as 5 instead of 3 and 0extra
        // keeps the fetch's value.
        EXPECT_EQ(r.store().getInt("0extra"), 5) << "the fetch writes 0-based extra keys";
        EXPECT_EQ(r.store().getInt("1extra"), 5) << "the save writes them 1-based";
        EXPECT_EQ(r.store().getInt("2extra"), 3);
        EXPECT_EQ(r.store().getInt("4extra"), 0);
        EXPECT_EQ(hs.Ghighlightidx, 0) << "the highlight stays on its index";
    }
}

// The comparison is exact, with neither case nor a trailing newline forgiven; the other two
// answers leave one fetch in the count instead of two.
TEST(HighScoresServer, OnlyAnExactDoneAsksForTheTable) {
    for (const char* answer : {"done", "done\n", "Done"}) {
        Rank r;
        r.handOff(10, 1);
        ASSERT_TRUE(r.open());
        r.web.reply(1, answer);
        r.step(2);
        EXPECT_EQ(r.web.count("getHighscore"), std::string(answer) == "done" ? 2u : 1u) << answer;
        EXPECT_TRUE(r.hs().InPleaseWait) << "the table is still to come";
        EXPECT_FALSE(r.hs().Offline);
        // With the table answered, a refused post leaves nothing to wait for.
        if (std::string(answer) != "done") {
            r.web.reply(0, "zoe\t90\t1\n");
            r.step(2);
            EXPECT_FALSE(r.hs().InPleaseWait) << answer;
        }
    }
}

// A post the server refuses is not "offline": the server answered, so the
// board keeps the table it fetched and says that the score was refused, and why.
TEST(HighScoresServer, ARefusedPostSaysWhyAndKeepsTheFetchedTable) {
    struct Case { int status; const char* body; const char* says; };
    const Case cases[] = {
        {403, "bad hash", "The server refused the score: bad hash (HTTP 403)"},
        {403, "banned", "The server refused the score: banned (HTTP 403)"},
        {429, "rate limited", "The server refused the score: rate limited (HTTP 429)"},
        {503, "", "The server refused the score: HTTP 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Rank r;
        r.handOff(500, 3);
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();
        r.web.reply(0, "srv\t9000\t5\nzoe\t800\t2\n");
        r.step();
        const auto fetched = hs.GScores;
        r.web.answer(1, c.status, c.body);
        r.step();
        EXPECT_FALSE(hs.Offline);
        EXPECT_EQ(hs.ServerFound, HighScores::OURSERVER);
        EXPECT_EQ(hs.GScores, fetched) << "the board as fetched";
        EXPECT_EQ(r.store().getString("0GScoreName"), "srv");
        EXPECT_FALSE(hs.InPleaseWait);
        EXPECT_TRUE(r.at("Canvas/FrameContents/Offline")->activeSelf());
        EXPECT_EQ(r.text("Canvas/FrameContents/Offline"), c.says);
        EXPECT_EQ(r.web.count("getHighscore"), 1u) << "a refused post asks for no table";
    }
}

// A score server that cannot be reached is said on the board, over the saved
// table, instead of a wait that would last for good; a later answer ends it.
TEST(HighScoresServer, AFailedRequestShowsTheSavedTableAndSaysOffline) {
    Rank r;
    r.handOff(0, 0);
    r.store().setInt("0GScore", 77);
    r.store().setString("0GScoreName", "dee");
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    ASSERT_EQ(r.rowName(0), "Loading, Please Wait...");
    dw::SceneObject* note = r.at("Canvas/FrameContents/Offline");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->activeSelf());
    const auto before = hs.GScores;
    // Changed behind the board's back: if the name returns to dee, the failed fetch saved the
    // table held in memory rather than reading the store.
    r.store().setString("0GScoreName", "tampered");
    r.web.reply(0, "");
    r.step();
    EXPECT_EQ(hs.ServerFound, HighScores::MISSING);
    EXPECT_EQ(hs.GScores, before);
    EXPECT_EQ(r.store().getString("0GScoreName"), "dee") << "saved again from memory";
    EXPECT_FALSE(hs.InPleaseWait);
    EXPECT_TRUE(note->activeInHierarchy());
    EXPECT_EQ(r.text("Canvas/FrameContents/Offline"), "Offline \u2014 showing the saved table");
    EXPECT_EQ(r.rowName(0), "dee");
    EXPECT_EQ(r.rowName(1), "ana") << "the row this opening entered";
    r.step();
    EXPECT_EQ(r.store().getString("nomeglobal1"), "dee");
    // The post failing too changes nothing more; a table that comes later does.
    r.web.reply(1, "");
    r.step();
    EXPECT_TRUE(note->activeSelf());
    hs.startRoutine(hs.GetScoreFromServer());  // as an accepted post asks again
    r.web.reply(2, "zoe\t90\t1\n");
    r.step();
    EXPECT_FALSE(note->activeSelf());
    EXPECT_FALSE(hs.Offline);
}

TEST(HighScoresServer, BadAnswerKeepsEarlierRowsAndSavesNothing) {
    Rank r;
    r.handOff(0, 0);
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    const auto before = hs.GScores;
    // A marker in a row the answer does not reach; a save of the table would overwrite it.
    r.store().setString("5GScoreName", "untouched");
    // The NaN score ends the reading: a and b are kept, and from c on nothing changes, not even
    // for the well-formed d.
    r.web.reply(0, "a\t30\t2\nb\t20\t4\nc\tNaN\t1\nd\t5\t1\n");
    r.step();
    EXPECT_EQ(hs.ServerFound, HighScores::OURSERVER);
    EXPECT_EQ(hs.GScores[0].UserName, "a");
    EXPECT_EQ(hs.GScores[1].Score, 20);
    for (int i = 2; i < 100; ++i) EXPECT_EQ(hs.GScores[i], before[i]) << i;
    EXPECT_EQ(r.store().getString("5GScoreName"), "untouched");
    // 4 is b's second score under the fetch's 0-based key. A save would have put a's 2 there.
    EXPECT_EQ(r.store().getInt("1extra"), 4);
}

TEST(HighScoresServer, HundredRowsAndMoreFillTheWholeTable) {
    Rank r;
    r.handOff(0, 0);
    ASSERT_TRUE(r.open());
    r.web.reply(0, hstest::table(130));
    r.step();
    auto& hs = r.hs();
    EXPECT_EQ(hs.GScores[99].UserName, "p99");
    EXPECT_EQ(hs.GScores[99].Score, 10000 - 99);
    EXPECT_EQ(r.store().getString("99GScoreName"), "p99");
    // Entry 99 under its 1-based key: 99 % 7 is 1, so 2 is expected.
    EXPECT_EQ(r.store().getInt("100extra"), 99 % 7 + 1);
    // One page on, row 0 shows entry 10, hence place 11 and the score 10000 - 10 padded to eight
    // digits.
    r.hs().OnNextPressed();
    EXPECT_EQ(r.rowName(0), "p10");
    EXPECT_EQ(r.rowPlace(0), "11");
    EXPECT_EQ(r.rowScore(0), "00009990");
}

TEST(HighScoresTables, InsertionRule) {
    using Table = std::array<dw::Highscores_struct, 100>;
    auto row = [](int score, const char* name = "new") {
        dw::Highscores_struct h;
        h.UserName = name;
        h.SetScore(score);
        return h;
    };
    Table t;
    for (int i = 0; i < 100; ++i) t[i] = row(1000 - 10 * i, "old");
    // ties go above every equal score
    Table ties = t;
    // Entries 4 to 6 become 950 while entry 3 stays 970, so the first row not above 950 is 4 and
    // the new one goes in there.
    ties[4] = ties[5] = ties[6] = row(950, "old");
    EXPECT_EQ(HighScores::insertRow(ties, row(950)), 4);
    EXPECT_EQ(ties[4].UserName, "new");
    EXPECT_EQ(ties[5].UserName, "old");
    // all 100 equal: the new row is row 0 and the old row 99 is dropped
    Table equal;
    for (int i = 0; i < 100; ++i) equal[i] = row(5, ("e" + std::to_string(i)).c_str());
    EXPECT_EQ(HighScores::insertRow(equal, row(5)), 0);
    EXPECT_EQ(equal[1].UserName, "e0");
    EXPECT_EQ(equal[99].UserName, "e98");
    // below every row: nothing changes
    Table low = t;
    // The lowest row holds 10, so a score of -1 finds no place; the returned -1 means not
    // inserted.
    EXPECT_EQ(HighScores::insertRow(low, row(-1)), -1);
    EXPECT_EQ(low, t);

    // through the screen: index 37 puts the page at 3, a miss leaves the highlight at 0
    Rank r;
    r.handOff(0, 0);
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    hs.GScores = t;
    hs.LScores = t;
    // Entry 37 is itself 630, and the tie goes above it. 37 / 10 gives page 3, counting from 0.
    hs.AddHighScore(row(630));  // rows 0..36 hold 1000..640
    EXPECT_EQ(hs.Ghighlightidx, 37);
    EXPECT_EQ(hs.Gpage, 3);
    EXPECT_EQ(hs.page, 3);
    EXPECT_EQ(hs.Lpage, 3);
    hs.GScores = t;
    hs.LScores = t;
    // Reset by hand, as the insertion before left 37 and 3 here, and a miss changes neither.
    hs.Ghighlightidx = hs.Lhighlightidx = hs.page = 0;
    hs.AddHighScore(row(-5));
    EXPECT_EQ(hs.Ghighlightidx, 0);
    EXPECT_EQ(hs.page, 0);
    EXPECT_EQ(hs.GScores, t);
    EXPECT_EQ(r.store().getInt("Highest"), 630) << "only rises";
}

TEST(HighScoresTables, LoadFillsMissingRowsAndClearRewritesOnlyTheStore) {
    Rank r;
    r.handOff(0, 0);
    r.store().setInt("0LScore", 33);
    r.store().setString("0LScoreName", "zed");
    r.store().setInt("0extraa", 6);
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    EXPECT_EQ(r.store().getString("50GScoreName"), "- Empty -");
    EXPECT_EQ(hs.LScores[0].UserName, "zed");
    EXPECT_EQ(hs.LScores[0].Score2, 0) << "extraa is not read back";
    EXPECT_EQ(r.store().getInt("0extraa"), 0) << "so the next save writes 0";
    // Writes empty rows to the store and leaves the tables in memory, so the save that follows
    // brings zed back.
    hs.ClearLocalScores();
    EXPECT_EQ(r.store().getString("0LScoreName"), "- Empty -");
    EXPECT_EQ(hs.LScores[0].UserName, "zed");
    hs.SaveLocalScores();
    EXPECT_EQ(r.store().getString("0LScoreName"), "zed");
}

TEST(HighScoresBoard, PagingWithTenAndTwelveRows) {
    {
        Rank r;
        r.handOff(0, 0);
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();
        ASSERT_EQ(hs.RowItemsItem.size(), 10u);
        EXPECT_EQ(r.at("Canvas/FrameContents/Row3")->localPosition().y, -3 * 44.0f);
        EXPECT_EQ(r.at("Canvas/FrameContents/Row3")->getComponent<dw::Widget>()->offset.y, -3 * 44.0f);
        EXPECT_FALSE(r.at("Canvas/FrameContents/RowTemplate")->activeSelf());
        // Nine presses go from page 0 to page 9, whose last row is place 9 * 10 + 10 = 100; a
        // tenth wraps round.
        for (int i = 0; i < 9; ++i) hs.OnNextPressed();
        EXPECT_EQ(hs.page, 9);
        EXPECT_EQ(r.rowPlace(9), "100");
        hs.OnNextPressed();
        EXPECT_EQ(hs.page, 0);
        EXPECT_EQ(r.rowPlace(0), "1");
    }
    {
        Rank r;
        r.handOff(0, 0);
        ASSERT_TRUE(r.loadText("rank", Rank::sceneWith("\"NumRows\": 10", "\"NumRows\": 12")));
        r.step();
        auto& hs = r.hs();
        ASSERT_EQ(hs.RowItemsItem.size(), 12u);
        // With 12 rows a page, page 8 starts at entry 96, which leaves entries 96 to 99 for four
        // rows. Page 9 would start at 108, so no row is shown there.
        hs.page = 8;
        hs.UpdateScores();
        for (int row = 0; row < 12; ++row) EXPECT_EQ(r.rowActive(row), row < 4) << row;
        EXPECT_EQ(r.rowPlace(3), "100");
        hs.OnNextPressed();
        EXPECT_EQ(hs.page, 9);
        for (int row = 0; row < 12; ++row) EXPECT_FALSE(r.rowActive(row)) << row;
    }
}

TEST(HighScoresBoard, ColoursTablesAndPublishedKeys) {
    Rank r;
    r.handOff(0, 0);
    r.store().setString("0LScoreName", "loc");
    r.store().setInt("0LScore", 90);
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    r.web.reply(0, "g1\t50\t1\ng2\t40\t1\n");
    r.step();
    // The answer's own redraw still shows the table from before it, so a second redraw is needed
    // for g1 and g2 to appear.
    hs.UpdateScores();
    r.step();
    auto* row0 = hs.RowItemsItem[0].get();
    auto* row1 = hs.RowItemsItem[1].get();
    EXPECT_EQ(row0->NameLabel->color, (dw::Color{1, 1, 1, 1})) << "the highlight index stayed 0";
    EXPECT_EQ(row0->NameSprite->sprite, "highlight_best");
    EXPECT_EQ(row1->ScoreLabel->color, (dw::Color{0.8f, 0.8f, 0, 1}));
    EXPECT_EQ(row1->PositionSprite->sprite, "score_box");
    EXPECT_EQ(r.store().getString("nomeglobal2"), "g2");
    EXPECT_EQ(r.store().getString("scoreglobal2"), "00000040");
    EXPECT_TRUE(r.at("Earth")->activeSelf());

    // The local table has its own highlight: loc with 90 stays on row 0, and the opening's 0 went
    // in at row 1.
    hs.OnLocalPressed();
    r.step();
    EXPECT_FALSE(r.at("Earth")->activeSelf());
    EXPECT_EQ(r.store().getString("nomeglobal1"), "loc");
    EXPECT_EQ(row0->NameLabel->color, (dw::Color{0.8f, 0.8f, 0.8f, 1}));  // the local highlight is row 1
    EXPECT_EQ(row1->NameLabel->color, (dw::Color{1, 1, 1, 1}));

    hs.ShowScores(false);
    // Published names are rewritten as frames pass while the rows are shown; a marker that
    // survives a step proves that this has stopped.
    r.store().setString("nomeglobal1", "marker");
    r.step();
    EXPECT_EQ(r.store().getString("nomeglobal1"), "marker") << "hidden rows write nothing";
}

TEST(HighScoresBoard, ButtonsMenuPlayStoreAndPlatformViews) {
    Rank r(dwtest::testDriverOptions());
    r.handOff(0, 0);
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    hs.OnMenuPressedScene = "testscores";
    EXPECT_TRUE(r.d.handle({{"cmd", "press"}, {"path", "Canvas/Store"}}).value("ok", false));
    ASSERT_EQ(r.engine().browser().opened.size(), 1u);
    EXPECT_EQ(r.engine().browser().opened[0], "https://shop.test/page");
    EXPECT_FALSE(r.at("Canvas/GameCenterButtons")->activeSelf());
    hs.OnGameCenterPressed();  // not signed in to the platform: nothing
    EXPECT_EQ(r.engine().scene()->findPath("PlatformView"), nullptr);

    r.d.handle({{"cmd", "press"}, {"path", "Canvas/Menu"}});
    EXPECT_EQ(r.at("HighScores")->getComponent<dw::AudioSource>()->lastPlayed, "menu_press");
    const double pressed = r.engine().time();
    while (r.engine().scene()->name() == "rank" && r.engine().time() - pressed < 3.0) r.step();
    EXPECT_EQ(r.engine().scene()->name(), "testscores");
    EXPECT_NEAR(r.engine().time() - pressed, 1.5, 2.0 / 60);
}

TEST(HighScoresTestScene, ButtonsHandAScoreToTheBoard) {
    Rank r(dwtest::testDriverOptions());
    r.store().setInt("score###", 0);
    r.store().setInt("hero", 4);
    r.store().setInt("CurrentScore", 99);
    ASSERT_TRUE(r.open("testscores"));
    r.step();
    auto a = r.d.handle({{"cmd", "press"}, {"path", "Canvas/ShowHighScores"}});
    EXPECT_EQ(a.value("scene", ""), "rank");
    r.step();
    EXPECT_EQ(r.hs().currentscore, 0);

    ASSERT_TRUE(r.open("testscores"));
    r.store().setInt("score###", 321);
    r.step();
    r.d.handle({{"cmd", "press"}, {"path", "Canvas/SubmitScore"}});
    r.step();
    EXPECT_EQ(r.hs().currentscore, 321);
    EXPECT_EQ(r.hs().currentscore2, 4);
}

TEST(HighScoresOpening, AutomaticModeTakesTheNeverWrittenScore) {
    Rank r;
    r.handOff(700, 2);
    r.store().setInt("hero", 6);
    // The scene text is patched to switch automatico on; the handed-over 700 and 2 are then passed
    // over, hero supplies the 6, and a score of 0 leads to the plain board.
    ASSERT_TRUE(r.loadText("rank", Rank::sceneWith("\"automatico\": 0", "\"automatico\": 1")));
    r.step();
    EXPECT_EQ(r.hs().currentscore, 0);
    EXPECT_EQ(r.hs().currentscore2, 6);
    EXPECT_EQ(r.hs().state, HighScores::IDLE);
}

// A server may send back any bytes as a name: they reach the board and the save,
// and every driver answer about them is still valid UTF-8.
TEST(HighScoresServer, ANameThatIsNotUtf8IsAnsweredInValidUtf8) {
    Rank r;
    r.handOff(0, 0);
    ASSERT_TRUE(r.open());
    // Three bytes that do not form UTF-8: ff and fe do not occur in it, and c3 needs a
    // continuation byte but a tab follows. Each becomes one U+FFFD in the answer, while GScores
    // keeps the raw bytes.
    r.web.reply(0, "b\xff\xfe\xc3\t9000\t5\nana\t500\t3\n");
    r.step();
    r.hs().UpdateScores();
    r.step();
    ASSERT_EQ(r.hs().GScores[0].UserName, "b\xff\xfe\xc3");
    const std::string replaced = "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd";
    auto answer = [&](const nlohmann::json& cmd) {
        // With exceptions off, parse() returns a discarded value for bad input, and invalid UTF-8
        // inside a string counts as such.
        auto a = nlohmann::json::parse(r.d.handleLine(cmd.dump()), nullptr, false);
        EXPECT_FALSE(a.is_discarded()) << cmd.dump();
        return a;
    };
    EXPECT_EQ(answer({{"cmd", "get"}, {"key", "0GScoreName"}, {"type", "string"}})["value"], replaced);
    EXPECT_EQ(answer({{"cmd", "object"}, {"path", "Canvas/FrameContents/Row0/NameBox/Label"}})["text"], replaced);
}
