// The image skies as shipped: they load, their levels halve, their sun is up,
// and their diffuse light holds the image's light.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/sky_image.h"
#include "tests/support/temp_dir.h"

namespace dw::client {
namespace {

const std::filesystem::path kSkies = std::filesystem::path(DUSKWARD_CONTENT_DIR) / "skies";

TEST(SkyImage, EachSkyLoadsAndItsLightMatchesItsPicture) {
    for (const char* name : {"dusk.sky", "day.sky"}) {
        SkyImage sky;
        std::string error;
        ASSERT_TRUE(sky.load(kSkies / name, &error)) << error;
        EXPECT_EQ(sky.width, 2 * sky.height) << name;
        ASSERT_GE(sky.levels.size(), 4u) << name;
        for (size_t l = 0; l < sky.levels.size(); ++l)
            EXPECT_EQ(sky.levels[l].size(), size_t(sky.width >> l) * size_t(sky.height >> l) * 3) << name;
        EXPECT_GT(sky.sunDir.y, 0.05f) << name << ": the sun is above the horizon";
        // The sharp level holds the sun; the coefficients hold the rest: the
        // average light of the picture is their constant plus the sun's share
        // of the whole sphere (its light facing it, over 4π).
        const Vec3 avg = sky.average(0);
        const Vec3 expected = sky.sh[0] + sky.sunColour / (4 * kPi);
        const float got[3] = {avg.x, avg.y, avg.z}, want[3] = {expected.x, expected.y, expected.z};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 0.06f * want[c] + 0.01f) << name << " channel " << c;
        // Blurring keeps the sun-less light: the roughest level's average is the constant's.
        const Vec3 rough = sky.average(static_cast<int>(sky.levels.size()) - 1);
        EXPECT_NEAR(rough.x + rough.y + rough.z, sky.sh[0].x + sky.sh[0].y + sky.sh[0].z,
                    0.1f * (sky.sh[0].x + sky.sh[0].y + sky.sh[0].z))
            << name;
        // A sky lights from above more than the ground does from below.
        const Vec3 up = sky.diffuse({0, 1, 0}), down = sky.diffuse({0, -1, 0});
        EXPECT_GT(up.x + up.y + up.z, down.x + down.y + down.z) << name;
    }
}

TEST(SkyImage, DamagedFilesAreRefusedWithTheirName) {
    dwtest::TempDir dir;
    std::ifstream in(kSkies / "day.sky", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {{"", "not a sky file"},
                          {"DWSKY2" + whole.substr(6), "not a sky file"},
                          {whole.substr(0, whole.size() - 10), "cut short"},
                          {whole + "x", "trailing bytes"}};
    for (const Case& c : cases) {
        const auto path = dir.path() / "bad.sky";
        std::ofstream(path, std::ios::binary) << c.bytes;
        SkyImage sky;
        std::string error;
        EXPECT_FALSE(sky.load(path, &error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find("bad.sky"), std::string::npos) << error;
    }
    SkyImage sky;
    std::string error;
    EXPECT_FALSE(sky.load(dir.path() / "none.sky", &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(SkyImage, HalfFloatsDecode) {
    EXPECT_EQ(halfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(halfToFloat(0xc000), -2.0f);
    EXPECT_EQ(halfToFloat(0x7bff), 65504.0f);
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(halfToFloat(0x0000), 0.0f);
}

}  // namespace
}  // namespace dw::client
