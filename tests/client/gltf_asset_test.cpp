// The skinned figures under content/: every .glb loads and passes the
// loader's checks, names the script that made it, has the clips the game
// blends, and every pose of every clip keeps the joints in their limits and
// the body on the ground (never a T-pose, never sunk or floating).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/gltf_asset.h"
#include "client/skinned_figures.h"
#include "client/world_models.h"

namespace dw::client {
namespace {

namespace fs = std::filesystem;

// The figures' files (the maps' models are world_models_test's).
std::vector<fs::path> everyGlb() {
    std::vector<fs::path> out;
    WorldModel map;
    std::string error;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(DUSKWARD_SOURCE_DIR) / "content"))
        if (e.path().extension() == ".glb" && !loadWorldModel(e.path().string(), map, error)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

struct Posed {
    float lowest = 1e9f, highestHips = 0;
};

// The lowest point of the skinned body, and the hips' height.
Posed measure(const SkinnedAsset& a, const std::vector<JointPose>& pose) {
    std::vector<Mat4> global, skin;
    poseMatrices(a, pose, global, skin);
    Posed p;
    for (const auto& m : a.meshes)
        for (size_t i = 0; i < m.vertices.size(); i += 3) p.lowest = std::min(p.lowest, skinnedPosition(m.vertices[i], skin).y);
    int hips = a.joint("hips");
    p.highestHips = hips >= 0 ? global[static_cast<size_t>(hips)].at(1, 3) : 0;
    return p;
}

TEST(GltfAsset, EveryFileLoadsAndNamesItsScript) {
    auto files = everyGlb();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        SkinnedAsset a;
        std::string error;
        ASSERT_TRUE(loadSkinnedAsset(f.string(), a, error)) << error;
        EXPECT_LT(fs::file_size(f), 1u << 20);
        ASSERT_FALSE(a.source.empty());
        EXPECT_TRUE(fs::exists(fs::path(DUSKWARD_SOURCE_DIR) / a.source)) << a.source;
        EXPECT_NE(a.generator.find(a.source), std::string::npos) << a.generator;
        for (const auto& m : a.meshes) {
            EXPECT_FALSE(m.indices.empty()) << m.name;
            EXPECT_GT(m.baseColor.a, 0) << m.name;
        }
    }
}

TEST(GltfAsset, EveryFigureHasItsClipsAndKeepsItsJointsAndFeet) {
    for (const auto& f : everyGlb()) {
        SCOPED_TRACE(f.string());
        SkinnedAsset a;
        std::string error;
        ASSERT_TRUE(loadSkinnedAsset(f.string(), a, error)) << error;
        ASSERT_GE(a.joint("hips"), 0);
        std::vector<JointPose> pose;
        Posed rest = measure(a, std::vector<JointPose>());
        // The whole set the game blends, and nothing it does not know.
        EXPECT_EQ(a.clips.size(), static_cast<size_t>(kFigureClipCount));
        for (int k = 0; k < kFigureClipCount; ++k) {
            const std::string name = kFigureClips[k];
            SCOPED_TRACE(name);
            const Clip* c = a.clip(name);
            ASSERT_NE(c, nullptr);
            ASSERT_GT(c->length, 0.1f);
            const bool death = name.starts_with("death"), inAir = name == "drop_fall";
            const bool loops = name == "idle" || name == "walk" || name == "run" || name == "strafe" ||
                               name.starts_with("aim") || inAir;
            Posed last;
            for (float t = 0; t <= c->length + 1e-4f; t += 1.0f / 30) {
                samplePose(a, *c, t, loops, pose);
                for (size_t j = 0; j < a.joints.size(); ++j) {
                    float deg = 0;
                    EXPECT_TRUE(withinLimit(a, pose, static_cast<int>(j), &deg))
                        << a.joints[j].name << " at " << t << " s turned " << deg << " degrees";
                }
                last = measure(a, pose);
                // Feet (or, once fallen, the body) on the ground: not sunk, not floating.
                if (!inAir) {
                    EXPECT_NEAR(last.lowest, rest.lowest, 0.03f) << "at " << t << " s";
                }
            }
            // A death ends lying on the ground, not standing and not in the rest pose;
            // everything else ends on its feet.
            if (death) {
                EXPECT_LT(last.highestHips, 0.4f * rest.highestHips);
            } else {
                EXPECT_GT(last.highestHips, 0.75f * rest.highestHips);
            }
        }
    }
}

TEST(GltfAsset, DamagedFilesAreErrorsNotCrashes) {
    auto files = everyGlb();
    ASSERT_FALSE(files.empty());
    std::ifstream in(files.front(), std::ios::binary);
    std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SkinnedAsset a;
    std::string error;
    ASSERT_TRUE(loadSkinnedAsset(good, a, error)) << error;
    const size_t cuts[] = {0, 12, 40, good.size() / 2, good.size() - 4};
    for (size_t cut : cuts) {
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(loadSkinnedAsset(bad, a, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(a.meshes.empty());
    }
    // A skin without its inverse bind matrices: an error that says so.
    std::vector<uint8_t> bad = good;
    std::string json(reinterpret_cast<const char*>(bad.data()) + 20, bad[12] | bad[13] << 8 | bad[14] << 16);
    size_t at = json.find("\"inverseBindMatrices\"");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, 21, "\"inverseBindMatrixes\"");
    std::copy(json.begin(), json.end(), bad.begin() + 20);
    EXPECT_FALSE(loadSkinnedAsset(bad, a, error));
    EXPECT_NE(error.find("inverse bind"), std::string::npos) << error;
    EXPECT_FALSE(loadSkinnedAsset(std::string(DUSKWARD_SOURCE_DIR) + "/content/art/none.glb", a, error));
}

}  // namespace
}  // namespace dw::client
