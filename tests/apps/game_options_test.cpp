// The desktop game's command line: flags parse, bad values are named, the usage lists every flag.
#include <gtest/gtest.h>

#include <string>

#include "apps/game/options.h"

namespace dw::client {
namespace {

TEST(ClientOptions, FlagsParseAndBadValuesAreNamed) {
    const char* argv[] = {"duskward", "--scene", "wave0", "--seed", "7", "--screenshot", "x.png", "--width", "640",
                          "--height", "360", "--touch", "--volume", "0.5"};
    ClientOptions o;
    std::string err;
    ASSERT_TRUE(parseOptions(14, const_cast<char**>(argv), o, err)) << err;
    EXPECT_EQ(o.scene, "wave0");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.frames, 60);  // a screenshot without --frames
    EXPECT_EQ(o.width, 640);
    EXPECT_TRUE(o.touch);
    EXPECT_FLOAT_EQ(o.volume, 0.5f);
    const char* bad1[] = {"duskward", "--volume", "loud"};
    const char* bad2[] = {"duskward", "--frames"};
    const char* bad3[] = {"duskward", "--jump"};
    const char* bad4[] = {"duskward", "--volume", "nan"};
    ClientOptions p;
    EXPECT_FALSE(parseOptions(3, const_cast<char**>(bad1), p, err));
    EXPECT_NE(err.find("--volume"), std::string::npos);
    EXPECT_FALSE(parseOptions(2, const_cast<char**>(bad2), p, err));
    EXPECT_FALSE(parseOptions(2, const_cast<char**>(bad3), p, err));
    EXPECT_NE(err.find("--jump"), std::string::npos);
    EXPECT_FALSE(parseOptions(3, const_cast<char**>(bad4), p, err)) << "NaN is refused";
    for (const char* flag : {"--scene", "--seed", "--store", "--touch", "--autoplay", "--screenshot", "--frames",
                             "--width", "--height", "--fullscreen", "--volume", "--help"})
        EXPECT_NE(usageText().find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace dw::client
