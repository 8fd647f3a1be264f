#pragma once
// A humanoid skeleton: fifteen bones from the pelvis out, each a joint with a
// rotation relative to its parent. At rest every bone frame is aligned with the
// body (+X right, +Y up, +Z forward); limbs hang along −Y from their joint, the
// torso and head rise along +Y. A pose is a set of joint angles, so poses blend
// by plain interpolation and a figure is drawn from the solved joint frames.
#include <array>
#include <cstdint>

#include "client/gfx_math.h"

namespace dw::client {

enum class Bone : uint8_t {
    Pelvis, Torso, Head,
    UpperArmL, LowerArmL, HandL,
    UpperArmR, LowerArmR, HandR,
    UpperLegL, LowerLegL, FootL,
    UpperLegR, LowerLegR, FootR,
};
constexpr int kBoneCount = 15;
constexpr int boneIndex(Bone b) { return static_cast<int>(b); }

// The proportions a figure is built to. Lengths are metres for `height`; the
// rest are fractions or factors so that one set of numbers fits every size.
struct BodyBuild {
    float height = 1.8f;     // feet to the top of the head
    float shoulders = 1.0f;  // shoulder width factor
    float hips = 1.0f;       // hip width factor
    float girth = 1.0f;      // limb and torso thickness factor
    float head = 1.0f;       // head size factor
    float legs = 1.0f;       // leg length factor (the torso takes up the rest)
};

struct Skeleton {
    std::array<int8_t, kBoneCount> parent{};
    std::array<Vec3, kBoneCount> offset{};   // joint position in the parent's frame at rest
    std::array<float, kBoneCount> length{};  // segment length from the joint (limbs: downwards)
    BodyBuild build;
    float pelvisHeight = 0;                  // pelvis joint above the feet at rest
};

Skeleton makeSkeleton(const BodyBuild& build);

// Joint angles in degrees about the bone's own X (pitch), Y (twist) and Z
// (roll) axes, applied like the engine's Euler angles. Positive pitch swings a
// hanging limb backwards and tips an upright bone forwards.
struct Pose {
    std::array<Vec3, kBoneCount> angles{};
    Vec3 rootOffset;   // added to the pelvis joint (bob, crouch, lying)
    Vec3 rootAngles;   // the whole body about the feet (lean, fall)
    void blend(const Pose& other, float t);   // this ← lerp(this, other, t)
    void add(const Pose& other, float k);     // this ← this + other × k (additive layers)
};

// World frames of every joint for a body standing at `root` (its feet, facing its +Z).
void solvePose(const Skeleton& s, const Pose& p, const Mat4& root, std::array<Mat4, kBoneCount>& out);

}  // namespace dw::client
