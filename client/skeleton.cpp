/*
 * Builds a joint tree from body proportions, then turns that tree and a set of joint angles into
 * world matrices. makeSkeleton fixes parents, rest offsets and lengths; Pose::blend and Pose::add
 * mix the angles; solvePose walks the tree from the pelvis out. That walk needs each parent's
 * index to be lower than its child's, so the Bone order and the parents set here belong together.
 */
#include "client/skeleton.h"

#include <algorithm>

namespace dw::client {

Skeleton makeSkeleton(const BodyBuild& b) {
    Skeleton s;
    s.build = b;
    const float h = std::max(0.3f, b.height);
    // Proportions of a standing adult, in heights: hip joint at 0.52, neck at
    // 0.845, shoulders a little below it, the head's centre at 0.92.
    const float legLen = 0.478f * h * std::clamp(b.legs, 0.7f, 1.3f);
    const float upperLeg = legLen * 0.51f, lowerLeg = legLen * 0.49f;
    const float ankle = 0.04f * h;
    s.pelvisHeight = upperLeg + lowerLeg + ankle;
    // The torso takes the height the legs leave, but at least 0.2 h. With h = 1.8 and legs = 1 the
    // pelvis is at 0.9324 and the torso gets 1.521 − 0.9324 = 0.5886; at legs = 1.3 only 0.1836 h
    // would remain, so the floor applies.
    const float torsoLen = std::max(0.2f * h, 0.845f * h - s.pelvisHeight);
    const float shoulderY = torsoLen * 0.9f;
    const float shoulderX = 0.118f * h * b.shoulders;
    const float hipX = 0.054f * h * b.hips;
    const float upperArm = 0.17f * h, lowerArm = 0.15f * h, hand = 0.055f * h;

    auto set = [&](Bone bone, Bone parent, Vec3 off, float len) {
        s.parent[static_cast<size_t>(bone)] = static_cast<int8_t>(boneIndex(parent));
        s.offset[static_cast<size_t>(bone)] = off;
        s.length[static_cast<size_t>(bone)] = len;
    };
    s.parent[0] = -1;
    s.offset[0] = {0, s.pelvisHeight, 0};
    s.length[0] = 0.08f * h;
    set(Bone::Torso, Bone::Pelvis, {0, 0.02f * h, 0}, torsoLen);
    set(Bone::Head, Bone::Torso, {0, torsoLen, 0}, 0.155f * h * b.head);
    set(Bone::UpperArmL, Bone::Torso, {-shoulderX, shoulderY, 0}, upperArm);
    set(Bone::LowerArmL, Bone::UpperArmL, {0, -upperArm, 0}, lowerArm);
    set(Bone::HandL, Bone::LowerArmL, {0, -lowerArm, 0}, hand);
    set(Bone::UpperArmR, Bone::Torso, {shoulderX, shoulderY, 0}, upperArm);
    set(Bone::LowerArmR, Bone::UpperArmR, {0, -upperArm, 0}, lowerArm);
    set(Bone::HandR, Bone::LowerArmR, {0, -lowerArm, 0}, hand);
    set(Bone::UpperLegL, Bone::Pelvis, {-hipX, 0, 0}, upperLeg);
    set(Bone::LowerLegL, Bone::UpperLegL, {0, -upperLeg, 0}, lowerLeg);
    set(Bone::FootL, Bone::LowerLegL, {0, -lowerLeg, 0}, ankle);
    set(Bone::UpperLegR, Bone::Pelvis, {hipX, 0, 0}, upperLeg);
    set(Bone::LowerLegR, Bone::UpperLegR, {0, -upperLeg, 0}, lowerLeg);
    set(Bone::FootR, Bone::LowerLegR, {0, -lowerLeg, 0}, ankle);
    return s;
}

// Angles blend as plain numbers without wrapping: halfway between 350 and 10 degrees is 180, not
// 0. t is not clamped here.
void Pose::blend(const Pose& o, float t) {
    for (int i = 0; i < kBoneCount; ++i) angles[static_cast<size_t>(i)] = lerp(angles[static_cast<size_t>(i)], o.angles[static_cast<size_t>(i)], t);
    rootOffset = lerp(rootOffset, o.rootOffset, t);
    rootAngles = lerp(rootAngles, o.rootAngles, t);
}

void Pose::add(const Pose& o, float k) {
    for (int i = 0; i < kBoneCount; ++i) angles[static_cast<size_t>(i)] += o.angles[static_cast<size_t>(i)] * k;
    rootOffset += o.rootOffset * k;
    rootAngles += o.rootAngles * k;
}

void solvePose(const Skeleton& s, const Pose& p, const Mat4& root, std::array<Mat4, kBoneCount>& out) {
    // The root rotation goes in before the pelvis offset is applied, so the body leans about its
    // feet and not its hips.
    const Mat4 base = root * Mat4::trs({}, Quat::euler(p.rootAngles), Vec3::one());
    // Parents come before their children in the bone order.
    for (int i = 0; i < kBoneCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        Vec3 off = s.offset[k];
        if (i == 0) off += p.rootOffset;
        Mat4 local = Mat4::trs(off, Quat::euler(p.angles[k]), Vec3::one());
        out[k] = (s.parent[k] < 0 ? base : out[static_cast<size_t>(s.parent[k])]) * local;
    }
}

}  // namespace dw::client
