// The quality tier a device gets from its GL's strings, the player's choice
// over it, and what each tier sets.
#include <gtest/gtest.h>

#include "client/quality.h"

namespace dw::client {
namespace {

TEST(Quality, RendererStringsChooseTheTier) {
    struct Case {
        const char* renderer;
        const char* vendor;
        QualityTier tier;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", QualityTier::Low},
        {"softpipe", "Mesa", QualityTier::Low},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", "Google Inc.",
         QualityTier::Low},
        {"Microsoft Basic Render Driver", "Microsoft Software Renderer", QualityTier::Low},
        {"Adreno (TM) 418", "Qualcomm", QualityTier::Low},
        {"Adreno (TM) 610", "Qualcomm", QualityTier::Medium},
        {"Adreno (TM) 740", "Qualcomm", QualityTier::High},
        {"Mali-G52 MC2", "ARM", QualityTier::Low},
        {"Mali-G72", "ARM", QualityTier::Medium},
        {"Mali-G710", "ARM", QualityTier::High},
        {"Mali-T860", "ARM", QualityTier::Low},
        {"PowerVR Rogue GE8320", "Imagination Technologies", QualityTier::Low},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", QualityTier::High},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "NVIDIA Corporation", QualityTier::High},
        {"", "", QualityTier::High},
    };
    for (const Case& c : cases) EXPECT_EQ(detectQuality(c.renderer, c.vendor), c.tier) << c.renderer;
}

TEST(Quality, TheChoiceOverridesTheDeviceAndParsesAnyCase) {
    for (QualityTier detected : {QualityTier::Low, QualityTier::Medium, QualityTier::High}) {
        EXPECT_EQ(resolveQuality(QualityChoice::Auto, detected), detected);
        EXPECT_EQ(resolveQuality(QualityChoice::Low, detected), QualityTier::Low);
        EXPECT_EQ(resolveQuality(QualityChoice::Medium, detected), QualityTier::Medium);
        EXPECT_EQ(resolveQuality(QualityChoice::High, detected), QualityTier::High);
    }
    QualityChoice c = QualityChoice::Auto;
    EXPECT_TRUE(parseQualityChoice("HIGH", c));
    EXPECT_EQ(c, QualityChoice::High);
    EXPECT_TRUE(parseQualityChoice("low", c));
    EXPECT_EQ(c, QualityChoice::Low);
    for (const char* bad : {"", "ultra", "hig", "high "}) EXPECT_FALSE(parseQualityChoice(bad, c)) << bad;
    EXPECT_EQ(c, QualityChoice::Low) << "a bad word changes nothing";
}

TEST(Quality, HigherTiersPayForMore) {
    const QualityLevel low = qualityLevel(QualityTier::Low), mid = qualityLevel(QualityTier::Medium),
                       high = qualityLevel(QualityTier::High);
    EXPECT_LE(low.shadowMapSize, mid.shadowMapSize);
    EXPECT_LE(mid.shadowMapSize, high.shadowMapSize);
    EXPECT_LT(low.shadowGrid, mid.shadowGrid);
    EXPECT_LT(mid.shadowGrid, high.shadowGrid);
    EXPECT_GE(low.shadowGrid, 2) << "even the low tier's shadows have a ramp, not a step";
    EXPECT_FALSE(low.iblSpecular);
    EXPECT_TRUE(high.iblSpecular);
    EXPECT_NE(low.shaderDefines().find("SHADOW_GRID 2"), std::string::npos);
    EXPECT_NE(high.shaderDefines().find("IBL_SPECULAR"), std::string::npos);
    EXPECT_EQ(low.shaderDefines().find("IBL_SPECULAR"), std::string::npos);
}

}  // namespace
}  // namespace dw::client
