// The score board's 3D keyboard on the real "rank" scene: typing, deleting, the
// ten-character cap, which touches press, and names of any UTF-8.
#include <gtest/gtest.h>

#include "protocol/score_protocol.h"
#include "tests/game/highscores/rank_board.h"

using dw::game::HighScores;
using hstest::Rank;

TEST(HighScoresKeyboard, TypingDeletingAndTheTenCharacterCap) {
    Rank r;
    r.handOff(250, 2, "");
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    auto* del = r.at("Teclado/Key del");
    const float restY = del->localPosition().y;
    r.touchKey("Key del");
    r.step();
    EXPECT_EQ(hs.Player.UserName, "");
    EXPECT_NEAR(del->localPosition().y, restY - 0.015f, 1e-5) << "an empty name only makes the key dip";
    r.releaseTouches();
    r.step(8);
    EXPECT_NEAR(del->localPosition().y, restY, 1e-5);

    for (const char* k : {"Key a", "Key space", "Key 7"}) r.tap(k);
    EXPECT_EQ(hs.Player.UserName, "A 7");
    EXPECT_EQ(r.text("Teclado/PlayerName"), "A 7");
    r.tap("Key del");
    EXPECT_EQ(hs.Player.UserName, "A ");
    for (int i = 0; i < 7; ++i) r.tap("Key q");
    EXPECT_EQ(hs.Player.UserName, "A QQQQQQQ");
    r.tap("Key w");  // the tenth character
    r.tap("Key e");  // refused
    EXPECT_EQ(hs.Player.UserName, "A QQQQQQQW");
}

TEST(HighScoresKeyboard, OnlyAJustBegunFirstTouchPresses) {
    Rank r;
    r.handOff(250, 2, "");
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    // a resting or moving touch presses nothing
    r.touchKey("Key a");
    r.engine().input().endFrame();  // the touch is now resting
    r.step();
    r.engine().input().touchMove(0, r.screenPoint(r.at("Teclado/Key b")->position()));
    r.step();
    EXPECT_EQ(hs.Player.UserName, "");
    r.releaseTouches();
    r.step();
    // a second finger is ignored while the first rests
    r.touchKey("Key a", 0);
    r.engine().input().endFrame();
    r.touchKey("Key b", 1);
    r.step();
    EXPECT_EQ(hs.Player.UserName, "");
    r.releaseTouches();
    r.step();
    // a touch that hits nothing
    r.engine().input().touchBegin(0, {5, 5});
    r.step();
    EXPECT_EQ(hs.Player.UserName, "");
}

TEST(HighScoresKeyboard, DoneEntersTheScoreASecondTimeAndShowsTheBoard) {
    Rank r;
    r.handOff(250, 2, "ana");
    ASSERT_TRUE(r.open());
    r.tap("Key b");
    r.tap("Key done");
    auto& hs = r.hs();
    EXPECT_EQ(hs.GScores[0].UserName, "anaB");
    EXPECT_EQ(hs.GScores[1].UserName, "ana");
    EXPECT_EQ(hs.LScores[0].Score, 250);
    EXPECT_EQ(hs.LScores[1].Score, 250);
    ASSERT_EQ(r.web.count("postScore"), 2u);
    EXPECT_EQ(r.web.requests.back().field("name"), "anaB");
    EXPECT_FALSE(r.at("Teclado")->activeSelf());
    EXPECT_TRUE(r.at("Canvas/FrameContents")->activeSelf());
    EXPECT_EQ(hs.Dir, -0.0f);
}

TEST(HighScoresKeyboard, PositiveAnimSpeedTakesInputForOneFrameOnly) {
    Rank r;
    r.handOff(250, 2, "");
    ASSERT_TRUE(r.loadText("rank", Rank::sceneWith("\"KeyboardAnimSpeed\": 0", "\"KeyboardAnimSpeed\": 2")));
    r.step();  // the opening, and the keyboard comes up
    r.touchKey("Key a");
    r.step();  // first SHOWINGKEYBOARD frame: goes IDLE and still reads the touch
    r.releaseTouches();
    EXPECT_EQ(r.hs().Player.UserName, "A");
    EXPECT_EQ(r.hs().state, HighScores::IDLE);
    EXPECT_TRUE(r.at("Canvas/FrameContents")->activeSelf());
    r.step();
    r.tap("Key s");
    EXPECT_EQ(r.hs().Player.UserName, "A");
    EXPECT_TRUE(r.at("Teclado")->activeSelf()) << "the keyboard stays visible without input";
}

TEST(HighScoresKeyboard, NamesOfAnyUtf8AreCountedAndDeletedByCharacter) {
    Rank r;
    r.handOff(250, 2, "Jo\xC3\xA3o\tX");  // 6 characters, one of them two bytes, and a tab
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.web.requests[1].field("name"), "Jo\xC3\xA3o X") << "the wire name has a blank for the tab";
    EXPECT_EQ(r.web.requests[1].field("hash"), dw::scoreproto::toLower(dw::scoreproto::CreateHash("Jo\xC3\xA3o X2502123456")));
    EXPECT_EQ(r.hs().LScores[0].UserName, "Jo\xC3\xA3o\tX") << "the local table keeps the name as typed";
    for (int i = 0; i < 3; ++i) r.tap("Key del");
    EXPECT_EQ(r.hs().Player.UserName, "Jo\xC3\xA3");
    r.tap("Key del");
    EXPECT_EQ(r.hs().Player.UserName, "Jo");
}
