// Number formats shown to the player: "##" timers, zero-padded scores, composite texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/state/format.h"

namespace {

TEST(HashFormat, RoundsHalvesAwayFromZeroAndShowsNothingForZero) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {30.0, "30"}, {29.6, "30"}, {29.5, "30"}, {29.49, "29"}, {2.5, "3"}, {1.5, "2"},
        {0.5, "1"}, {0.4999, ""}, {0.0, ""}, {-0.3, ""}, {-0.5, "-1"}, {-2.5, "-3"},
        {61.0, "61"}, {1234.5, "1235"}, {0.016666668f, ""},
        {4294967296.0, "4294967296"}, {-1e10, "-10000000000"}, {1e30, "9000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dw::format::hashes(c.value, "##"), c.text) << c.value;
        EXPECT_EQ(dw::format::hashes(c.value, "####"), c.text) << c.value;  // same text for any width
    }
    EXPECT_EQ("Next Wave in " + dw::format::hashes(0.3) + " seconds", "Next Wave in  seconds");
    EXPECT_THROW(dw::format::hashes(1.0, "#0"), std::invalid_argument);
}

TEST(HashFormat, ZerosPadAndCompositeFillsPlaceholders) {
    EXPECT_EQ(dw::format::zeros(165, "00000000"), "00000165");
    EXPECT_EQ(dw::format::zeros(0, "00"), "00");
    // The sign comes on top of the mask's width: three digits, then the minus.
    EXPECT_EQ(dw::format::zeros(-7, "000"), "-007");
    using dw::format::composite;
    EXPECT_EQ(composite("{0} has {1} stars", {"Ana", "12"}), "Ana has 12 stars");
    EXPECT_EQ(composite("{1}{0}{1}", {"a", "b"}), "bab");
    // Arguments are strings, yet a numeric mask still rounds them: "42.5" becomes 43, and "0.2"
    // leaves nothing after the last bar.
    EXPECT_EQ(composite("{0:00000000}|{0:##}|{1:##}", {"42.5", "0.2"}), "00000043|43|");
    EXPECT_EQ(composite("{{literal}} {0}", {"x"}), "{literal} x");
    // Placeholders without an argument, or malformed, stay as written.
    EXPECT_EQ(composite("{2} {x} {", {"a"}), "{2} {x} {");
}

}  // namespace
