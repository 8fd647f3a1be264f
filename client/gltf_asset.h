#pragma once
// Skinned figures from glTF 2.0 binary files (content/art/*.glb, built by the
// scripts beside them): their meshes, one skin's joints with their inverse
// bind matrices and limits, and the animation clips. Read with tinygltf and
// checked on load, so a bad file is an error with a reason, never a crash.
// Everything is turned into the engine's frame on load: glTF is right-handed
// with the figure facing +Z, the engine left-handed, so x is mirrored.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/gfx_math.h"

namespace dw::client {

struct SkinnedVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t joints[4];
    float weights[4];
};

struct SkinnedMesh {
    std::string name;
    std::vector<SkinnedVertex> vertices;
    std::vector<uint32_t> indices;
    Color baseColor;
    int lod = 0;  // 0: drawn near; 1: the far copy with fewer triangles
};

// How far a joint may turn from its rest; a hinge bends only one way about
// an axis of the parent's rest frame (in the figure's frame).
struct JointLimit {
    float maxDegrees = 180;
    bool hinge = false;
    Vec3 hingeAxis;
};

struct JointPose {
    Vec3 t;
    Quat r;
    Vec3 s = Vec3::one();
};

struct Joint {
    std::string name;
    int parent = -1;      // a joint of the skin, or -1: then `base` places it
    Mat4 base;            // the fixed transform above a root joint
    JointPose rest;
    Mat4 inverseBind;
    JointLimit limit;
};

struct ClipChannel {
    enum Path : uint8_t { Translation, Rotation, Scale };
    int joint = 0;
    Path path = Rotation;
    bool step = false;
    std::vector<float> times;
    std::vector<float> values;  // 3 (or 4 for rotations) per time
};

struct Clip {
    std::string name;
    float length = 0;
    std::vector<ClipChannel> channels;
};

struct SkinnedAsset {
    std::string generator;  // the asset's generator: the script that made it
    std::string source;     // the script's path in the tree, from the asset's extras
    std::vector<SkinnedMesh> meshes;
    std::vector<Joint> joints;
    std::vector<Clip> clips;
    const Clip* clip(const std::string& name) const;
    int joint(const std::string& name) const;
};

// A .glb read whole through the checked reader (a regular file of a sane size);
// on failure `error` names the file and says why. And its bytes as a span.
bool readAssetFile(const std::string& path, std::string& data, std::string& error);
std::span<const uint8_t> assetBytes(const std::string& data);

// Reads and checks a .glb; on failure `error` says why and the asset is empty.
bool loadSkinnedAsset(const std::string& path, SkinnedAsset& out, std::string& error);
bool loadSkinnedAsset(std::span<const uint8_t> glb, SkinnedAsset& out, std::string& error);

// The clip's pose `time` seconds in (wrapped when it loops, else held at its end).
void samplePose(const SkinnedAsset& asset, const Clip& clip, float time, bool loop, std::vector<JointPose>& out);
// a towards b by w (0..1), per joint.
void blendPoses(std::span<const JointPose> a, std::span<const JointPose> b, float w, std::vector<JointPose>& out);
// The joints' frames in the figure's frame, and the matrices a skinned vertex takes (frame · inverse bind).
void poseMatrices(const SkinnedAsset& asset, std::span<const JointPose> pose, std::vector<Mat4>& global,
                  std::vector<Mat4>& skin);
// A vertex under the skin matrices (what the skinning shader does).
Vec3 skinnedPosition(const SkinnedVertex& v, std::span<const Mat4> skin);

// The angle a joint turned from its rest in a pose, and for a hinge the
// signed angle about its axis; false where the pose breaks the joint's limit.
bool withinLimit(const SkinnedAsset& asset, std::span<const JointPose> pose, int joint, float* degrees = nullptr);

}  // namespace dw::client
