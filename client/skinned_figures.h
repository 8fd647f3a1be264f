#pragma once
// Characters drawn as the skinned figures of content/art/ (human.glb,
// zombie.glb) in place of the articulated mannequin: the animator's state
// picks the clips (idle, walk, run, death) and they are blended as it
// changes; the walk and run cycles advance with the distance covered so the
// feet keep their pace. The poses become skin matrices for the renderer's
// skinned program; no GL here, so the tests can pose figures headless.
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/animation.h"
#include "client/figure.h"
#include "client/gltf_asset.h"
#include "engine/core/character_view.h"

namespace dw::client {

// The joints a skinned program takes (client/shaders/skinned.vert.glsl).
constexpr int kSkinJoints = 24;
// The meshes (parts) of a figure the program colours apart.
constexpr int kSkinParts = 12;

struct SkinnedDraw {
    int asset = 0;          // index into SkinnedFigures::assets()
    Mat4 world;             // feet at the origin, facing +Z, scaled to the character's height
    size_t firstJoint = 0;  // its skin matrices in SkinnedFigures::skin()
    std::vector<Color> colors;  // one per mesh of the asset
    float alpha = 1;
    int lod = 0;            // which of the asset's meshes: SkinnedMesh::lod
};

class SkinnedFigures {
public:
    // Loads the figures once from `contentDir`/art; false (with a reason) when one is missing or bad.
    bool load(const std::filesystem::path& contentDir, std::string* error);
    bool loaded() const { return !assets_.empty(); }
    // Whether figures of this style are drawn skinned.
    bool draws(Style style) const;

    void begin(float dt);
    // One character this frame, as the articulated figure would have been drawn.
    void add(const void* who, Style style, const Animator& anim, const CharacterView& v, const FigureLook& look,
             const FigureDraw& how);
    // Forgets characters not seen for a while.
    void end();

    const std::vector<SkinnedDraw>& draws() const { return draws_; }
    const std::vector<Mat4>& skin() const { return skin_; }
    const std::vector<SkinnedAsset>& assets() const { return assets_; }

    // The clip weights a character is shown with (idle, walk, run, death), for tests.
    struct Blend {
        float w[4] = {1, 0, 0, 0};
        float cycle = 0;   // walk/run phase, 0..1
        uint32_t seen = 0;
    };
    const Blend* blendOf(const void* who) const;

private:
    std::vector<SkinnedAsset> assets_;
    int human_ = -1, zombie_ = -1;
    std::vector<int> clips_[2];  // per asset index: idle, walk, run, death
    std::unordered_map<const void*, Blend> blends_;
    std::vector<SkinnedDraw> draws_;
    std::vector<Mat4> skin_, global_, one_;
    std::vector<JointPose> pose_, part_, mixed_;
    float dt_ = 0, time_ = 0;
    uint32_t frame_ = 0;
};

}  // namespace dw::client
