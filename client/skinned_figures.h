#pragma once
// Characters drawn as the skinned figures of content/art/ (human.glb for
// heroes and fighters, zombie.glb for the dead): the animator's state picks
// the clips and they are blended as it changes. The legs' gait (idle, walk,
// run, strafe; the cycles advance with the distance covered so the feet keep
// their pace) carries an upper-body layer (aim, fire by weapon, melee), hits
// jolt the torso away from the side they came from, the dead fall one of three
// ways, and a drop falls and lands. The look's colours, hair and build, its
// gear and the weapon in the right hand follow the figure's joints. The poses
// become skin matrices for the renderer's skinned program; no GL here, so the
// tests can pose figures headless.
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/animation.h"
#include "client/draw_part.h"
#include "client/figure.h"
#include "client/gltf_asset.h"
#include "engine/core/character_view.h"

namespace dw::client {

// The joints a skinned program takes (client/shaders/skinned.vert.glsl).
constexpr int kSkinJoints = 24;
// The meshes (parts) of one drawn variant the program colours apart.
constexpr int kSkinParts = 12;
// A figure's variants: near, far or tiny copy, by hair (none, short, long, crest).
constexpr int kHairStyles = 4;
constexpr int kSkinLods = 3;
constexpr int kSkinVariants = kSkinLods * kHairStyles;
constexpr int skinVariant(int lod, int hair) { return lod * kHairStyles + hair; }

// Metres a figure 1.8 m tall covers in one cycle of each gait clip (two
// steps), as the files' strides are keyed: the cycle is paced by the ground
// covered, so a planted foot stays where it is.
constexpr float kWalkStride = 1.5f, kRunStride = 2.5f, kStrafeStride = 0.8f;

// Every clip a figure's file must have (the files' own list, content/art/figures.py).
extern const char* const kFigureClips[];
extern const int kFigureClipCount;

struct SkinnedDraw {
    const void* who = nullptr;  // the character, as given to add()
    int asset = 0;              // index into SkinnedFigures::assets()
    int variant = 0;            // skinVariant(): which meshes of the asset
    Mat4 world;                 // feet at the origin, facing +Z, scaled to the character's height and build
    size_t firstJoint = 0;      // its skin matrices in SkinnedFigures::skin()
    std::vector<Color> colors;  // one per mesh of the asset
    float alpha = 1;
    const void* blend = nullptr;  // its SkinnedFigures::Blend
};

class SkinnedFigures {
public:
    // Loads the figures once from `contentDir`/art; false (with a reason) when one is missing or bad.
    bool load(const std::filesystem::path& contentDir, std::string* error);
    bool loaded() const { return !assets_.empty(); }
    // Whether figures of this style are drawn skinned.
    bool draws(Style style) const;

    // 0: never the near copies (far or tiny by size on screen); 1: near, far
    // or tiny by size (FigureDraw::detail 0, 1, 2).
    int detail = 1;

    void begin(float dt);
    // One character this frame. `hitFrom`: the world direction a hit came
    // from this frame (zero: none or unknown). The gear of the look and the
    // weapon in hand go to `out`; `muzzle` gets where shots leave.
    void add(const void* who, Style style, const Animator& anim, const CharacterView& v, const FigureLook& look,
             const Skeleton& skeleton, const FigureDraw& how, Vec3 hitFrom, DrawList& out, Vec3* muzzle = nullptr);
    // Forgets characters not seen for a while.
    void end();

    std::span<const SkinnedDraw> draws() const { return {draws_.data(), drawn_}; }
    const std::vector<Mat4>& skin() const { return skin_; }
    const std::vector<SkinnedAsset>& assets() const { return assets_; }
    // The meshes of an asset a variant draws, in the order its parts are numbered.
    const std::vector<int>& parts(int asset, int variant) const {
        return parts_[static_cast<size_t>(asset)][static_cast<size_t>(variant)];
    }

    // The lower body's clips, blended by weight; the upper body's and the hit's on top.
    enum Slot { Idle, Walk, Run, Strafe, Death, Fall, Land, kSlots };
    struct Blend {
        float w[kSlots] = {1, 0, 0, 0, 0, 0, 0};
        float cycle = 0;      // walk/run/strafe phase, 0..1
        float strafeSign = 1; // which way the side steps go (+1: to the right)
        int death = -1;       // the death clip chosen (a clip index), once dead
        int carry = -1;       // the right arm's clip while it holds a weapon
        float carryW = 0;
        int upper = -1;       // the upper body's clip (a clip index), -1: none yet
        float upperW = 0, upperT = 0;
        int hit = -1;         // the hit reaction's clip, -1: none
        float sinceHit = 1e9f, sinceLanding = 1e9f, airborne = 0;
        uint32_t seen = 0;
    };
    const Blend* blendOf(const void* who) const;
    static const Blend& blendOf(const SkinnedDraw& d) { return *static_cast<const Blend*>(d.blend); }
    // The same, the blend kept by the caller (a steady frame then allocates nothing for a new character).
    void add(Blend& blend, const void* who, Style style, const Animator& anim, const CharacterView& v,
             const FigureLook& look, const Skeleton& skeleton, const FigureDraw& how, Vec3 hitFrom, DrawList& out,
             Vec3* muzzle = nullptr);
    // The clip a figure of `asset` plays by that name, or -1.
    int clipIndex(int asset, const char* name) const;

private:
    struct Figure {
        std::vector<int> clip;           // by kFigureClips' order
        std::array<int, kBoneCount> bone;  // the skin's joint for each articulated bone
        std::vector<bool> upper, torso, rightArm;  // joints the upper layer, a hit's jolt and a weapon's carry move
        Mat4 handRest;                   // the right hand's rest frame as a held weapon takes it
        int hand = -1;
    };
    int clip(const Figure& f, const char* name) const;
    void mix(const SkinnedAsset& a, const Figure& fig, const Blend& b, const Animator& anim, const void* who);

    std::vector<SkinnedAsset> assets_;
    std::vector<Figure> figures_;
    std::vector<std::array<std::vector<int>, kSkinVariants>> parts_;
    int human_ = -1, zombie_ = -1;
    std::unordered_map<const void*, Blend> blends_;
    std::vector<SkinnedDraw> draws_;  // kept from frame to frame with their colours' room: a steady frame allocates nothing
    size_t drawn_ = 0;
    std::vector<Mat4> skin_, global_, one_;
    std::vector<JointPose> pose_, part_, mixed_, base_;
    std::array<Mat4, kBoneCount> restJoints_;
    float dt_ = 0, time_ = 0;
    uint32_t frame_ = 0;
};

}  // namespace dw::client
