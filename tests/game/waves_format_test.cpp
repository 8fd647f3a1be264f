// Number formats shown to the player, and the debug log helpers built on them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "game/highscores/D.h"
#include "game/state/format.h"

using dw::game::D;

namespace {

TEST(HashFormat, RoundsHalvesAwayFromZeroAndShowsNothingForZero) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {30.0, "30"}, {29.6, "30"}, {29.5, "30"}, {29.49, "29"}, {2.5, "3"}, {1.5, "2"},
        {0.5, "1"}, {0.4999, ""}, {0.0, ""}, {-0.3, ""}, {-0.5, "-1"}, {-2.5, "-3"},
        {61.0, "61"}, {1234.5, "1235"}, {0.016666668f, ""},
    };
    // Each row goes through a short and a long mask, because the count of '#' must not pad or cut
    // the text: 1234.5 gives "1235" even with "##".
    for (const Case& c : cases) {
        EXPECT_EQ(dw::format::hashes(c.value, "##"), c.text) << c.value;
        EXPECT_EQ(dw::format::hashes(c.value, "####"), c.text) << c.value;  // same text for any width
    }
    EXPECT_EQ("Next Wave in " + dw::format::hashes(0.3) + " seconds", "Next Wave in  seconds");
    // A mask that mixes '#' with '0' is refused with an exception instead of being formatted.
    EXPECT_THROW(dw::format::hashes(1.0, "#0"), std::invalid_argument);
}

TEST(HashFormat, ZerosPadAndCompositeFillsPlaceholders) {
    EXPECT_EQ(dw::format::zeros(165, "00000000"), "00000165");
    EXPECT_EQ(dw::format::zeros(0, "00"), "00");
    EXPECT_EQ(dw::format::zeros(-7, "000"), "-007");
    using dw::format::composite;
    EXPECT_EQ(composite("{0} has {1} stars", {"Ana", "12"}), "Ana has 12 stars");
    EXPECT_EQ(composite("{1}{0}{1}", {"a", "b"}), "bab");
    EXPECT_EQ(composite("{0:00000000}|{0:##}|{1:##}", {"42.5", "0.2"}), "00000043|43|");
    EXPECT_EQ(composite("{{literal}} {0}", {"x"}), "{literal} x");
    // Placeholders without an argument, or malformed, stay as written.
    EXPECT_EQ(composite("{2} {x} {", {"a"}), "{2} {x} {");
}

// Both helpers advance one static counter and put its value before the text. logx writes on each
// call here, logxx only when the counter stands at a multiple of 60, so 61 calls from zero leave
// two lines, at 0 and 60.
TEST(DebugLog, CounterThrottlesLogxxAndIsSharedWithLogx) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    D::attach(&engine);
    // The counter is static and outlives a test, so it is set to zero before lines are counted.
    D::cnt = 0;
    D::developmentEnvironment = true;  // logx to the debug log, so the test can read it
    for (int i = 0; i < 61; ++i) D::logxx("tick {0}", i);
    // Taking the lines also empties the log, so the next take holds only what was written since.
    auto lines = engine.log().take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0 tick 0");
    EXPECT_EQ(lines[1], "60 tick 60");
    D::cnt = 0;
    D::logx("first");                         // 0, then the counter is 1
    for (int i = 0; i < 60; ++i) D::logxx("x");  // writes at 60 only
    lines = engine.log().take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0 first");
    EXPECT_EQ(lines[1], "60 x");
    D::developmentEnvironment = false;
    // The 61 calls since the reset left the counter at 61. With the flag off the line goes to the
    // standard output list, and the engine's log stays empty.
    D::logx("out {0}", 5);
    EXPECT_TRUE(engine.log().take().empty());
    EXPECT_EQ(D::standardOutputLines().back(), "61 out 5");
    // The engine is local to the test, so the static pointer to it is cleared before it is
    // destroyed.
    D::attach(nullptr);
}

// The parentheses around D::assert keep the standard assert macro from expanding there.
TEST(DebugLog, AssertsLogFailuresAndPauseOnlyInTheDevelopmentEnvironment) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    D::attach(&engine);
    D::developmentEnvironment = false;
    (D::assert)(true, "never");
    (D::assert)(false, "ammo below zero");
    (D::assert)(false);
    D::log("{0} + {1} = {2}", 1, 2.5, "3.5");
    D::warn("careful");
    D::error("bad {0}", true);
    auto lines = engine.log().take();
    // Two failed asserts, then log, warn and error, make five; the assert that holds writes
    // nothing.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("assert failed! ammo below zero"), std::string::npos);
    EXPECT_NE(lines[1].find("assert failed! "), std::string::npos);
    EXPECT_NE(lines[2].find("1 + 2.5 = 3.5"), std::string::npos);
    EXPECT_NE(lines[4].find("bad True"), std::string::npos);
    EXPECT_EQ(engine.timeScale(), 1.0f);  // a release build carries on
    // In this mode a failed assert stops game time by setting the time scale to 0, unless its
    // third argument is false.
    D::developmentEnvironment = true;
    (D::assert)(false, "no pause asked", false);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    (D::assert)(false);
    EXPECT_EQ(engine.timeScale(), 0.0f);
    D::developmentEnvironment = false;
    D::attach(nullptr);
}

}  // namespace
