#pragma once
// Procedural meshes for MeshRenderer shapes. Every shape fills the box `size`
// centred on its object's origin: a box of that size; a sphere (ellipsoid) with
// those diameters; an upright capsule and cylinder of height size.y and
// diameter size.x/size.z; a plane of size.x × size.z at the origin facing up;
// an upright cone; a pitched roof (a prism whose ridge runs along X at the
// top); a rock (a lumpy, faceted ball).
// Triangles wind so that (b − a) × (c − a) points out of the shape.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace dw::client {

enum class Shape { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Plane = 4, Cone = 5, Roof = 6, Rock = 7 };
constexpr int kShapeCount = 8;

struct Mesh {
    std::vector<float> vertices;   // position xyz, normal xyz
    std::vector<uint32_t> indices; // triangles
    size_t vertexCount() const { return vertices.size() / 6; }
    size_t triangleCount() const { return indices.size() / 3; }
    Vec3 position(size_t i) const { return {vertices[i * 6], vertices[i * 6 + 1], vertices[i * 6 + 2]}; }
    Vec3 normal(size_t i) const { return {vertices[i * 6 + 3], vertices[i * 6 + 4], vertices[i * 6 + 5]}; }
    void bounds(Vec3& lo, Vec3& hi) const;
};

constexpr int kRoundSlices = 16;
constexpr int kRoundStacks = 10;
// Round shapes that cover few pixels are drawn with this much coarser mesh.
constexpr int kLowSlices = 8;
constexpr int kLowStacks = 6;
constexpr int kTinySlices = 6;
constexpr int kTinyStacks = 4;
// A capsule that small keeps its outline with cone caps: half the triangles,
// and a software GL's cost follows the triangle count (crowds of far enemies).
constexpr int kTinyCapsuleStacks = 2;
// Added to a mesh key per coarser form (×1 coarse, ×2 tiny); above every shape's own keys.
constexpr int kLowDetailKey = 100000;
// A curtain (a wide translucent wall round an area) is drawn as an open tube
// with this many sides, seen from both faces.
constexpr int kCurtainSlices = 96;

Mesh makeBox();
Mesh makeSphere(int slices = kRoundSlices, int stacks = kRoundStacks);
// Diameter 1, total height `heightOverDiameter` (at least 1).
Mesh makeCapsule(float heightOverDiameter, int slices = kRoundSlices, int stacks = kRoundStacks);
Mesh makeCylinder(int slices = kRoundSlices);
// The cylinder's side only (no caps).
Mesh makeTube(int slices);
Mesh makePlane();
Mesh makeCone(int slices = kRoundSlices);
Mesh makeRoof();
Mesh makeRock();

// Which unit mesh draws a shape of a given size, and the scale that makes it
// that size. Capsules keep round caps: one mesh per height/diameter step.
struct ShapeFit {
    int meshKey = 0;          // same key → same mesh (instanced together)
    Vec3 scale = Vec3::one();
    int shape = 0;
    float capsuleRatio = 1.0f;
    int detail = 0;  // 0 full, 1 coarse, 2 tiny
    bool curtain = false;  // an open tube, both faces drawn
    bool round() const { return !curtain && ((shape >= 1 && shape <= 3) || shape == 5); }
};
ShapeFit fitShape(int shape, Vec3 size);
// A cylinder drawn as a curtain: its side only, seen from inside and out.
ShapeFit curtainFit(Vec3 size);
Mesh makeMesh(const ShapeFit& fit);

}  // namespace dw::client
