// Procedural meshes: counts, bounds, winding, fit to their size, and a key of their own for every form.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "client/mesh.h"

namespace dw::client {
namespace {

void expectClosedAndOutward(const Mesh& m, Vec3 centre, const char* what) {
    for (size_t t = 0; t < m.triangleCount(); ++t) {
        Vec3 a = m.position(m.indices[t * 3]), b = m.position(m.indices[t * 3 + 1]), c = m.position(m.indices[t * 3 + 2]);
        Vec3 n = cross(b - a, c - a);
        ASSERT_GT(n.length(), 1e-7f) << what << ": degenerate triangle " << t;
        Vec3 mid = (a + b + c) / 3.0f;
        // Flat faces of caps pass through the axis; compare with the face normal there.
        EXPECT_GT(dot(n, mid - centre) + 1e-6f, 0.0f) << what << ": triangle " << t << " faces inwards";
    }
    for (size_t i = 0; i < m.vertexCount(); ++i) EXPECT_NEAR(m.normal(i).length(), 1.0f, 1e-4f) << what;
}

TEST(Meshes, CountsBoundsAndOutwardWinding) {
    const int S = kRoundSlices, T = kRoundStacks;
    struct Case { const char* name; Mesh mesh; size_t vertices, triangles; Vec3 lo, hi; };
    Case cases[] = {
        {"box", makeBox(), 24, 12, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"sphere", makeSphere(), size_t((T + 1) * (S + 1)), size_t(S * (T - 1) * 2), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"capsule 2:1", makeCapsule(2.0f), size_t((T + 2) * (S + 1)), size_t(S * T * 2), {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {"cylinder", makeCylinder(), size_t(2 * (S + 1) + 2 * (S + 2)), size_t(2 * S + 2 * S), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"plane", makePlane(), 4, 2, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.mesh.vertexCount(), c.vertices) << c.name;
        EXPECT_EQ(c.mesh.triangleCount(), c.triangles) << c.name;
        Vec3 lo, hi;
        c.mesh.bounds(lo, hi);
        EXPECT_NEAR(lo.x, c.lo.x, 1e-3f) << c.name; EXPECT_NEAR(lo.y, c.lo.y, 1e-3f) << c.name;
        EXPECT_NEAR(lo.z, c.lo.z, 1e-2f) << c.name; EXPECT_NEAR(hi.x, c.hi.x, 1e-3f) << c.name;
        EXPECT_NEAR(hi.y, c.hi.y, 1e-3f) << c.name; EXPECT_NEAR(hi.z, c.hi.z, 1e-2f) << c.name;
        for (uint32_t i : c.mesh.indices) ASSERT_LT(i, c.mesh.vertexCount()) << c.name;
        if (std::string(c.name) != "plane") expectClosedAndOutward(c.mesh, {}, c.name);
    }
    // Props' shapes stay inside their unit box and wind outwards too.
    for (auto& [name, mesh] : {std::pair{"cone", makeCone()}, std::pair{"roof", makeRoof()}, std::pair{"rock", makeRock()}}) {
        Vec3 lo, hi;
        mesh.bounds(lo, hi);
        EXPECT_GE(lo.y, -0.5f - 1e-4f) << name;
        EXPECT_LE(hi.y, 0.5f + 1e-4f) << name;
        EXPECT_GT(hi.y - lo.y, 0.7f) << name;
        expectClosedAndOutward(mesh, {}, name);
    }
    // The plane faces up.
    Mesh p = makePlane();
    Vec3 n = cross(p.position(p.indices[1]) - p.position(p.indices[0]), p.position(p.indices[2]) - p.position(p.indices[0]));
    EXPECT_GT(n.y, 0.0f);
}

TEST(Meshes, ShapesFitTheirSizeAndCapsulesKeepRoundCaps) {
    // A box of size (2, 3, 4) is the unit box scaled by its size.
    ShapeFit box = fitShape(0, {2, 3, 4});
    EXPECT_EQ(box.scale, (Vec3{2, 3, 4}));
    // A 1 × 2 capsule uses the 2:1 mesh unscaled in height.
    ShapeFit cap = fitShape(2, {1, 2, 1});
    EXPECT_FLOAT_EQ(cap.capsuleRatio, 2.0f);
    EXPECT_NEAR(cap.scale.y * cap.capsuleRatio, 2.0f, 1e-5f);
    Mesh m = makeMesh(cap);
    Vec3 lo, hi;
    m.bounds(lo, hi);
    EXPECT_NEAR((hi.y - lo.y) * cap.scale.y, 2.0f, 1e-4f);
    // Capsules of one proportion share a mesh; other proportions do not; out-of-range shapes clamp.
    EXPECT_EQ(fitShape(2, {0.5f, 1, 0.5f}).meshKey, cap.meshKey);
    EXPECT_NE(fitShape(2, {1, 3, 1}).meshKey, cap.meshKey);
    EXPECT_EQ(fitShape(9, {1, 1, 1}).shape, kShapeCount - 1);
}

// The renderer keys meshes by shape, proportion and coarser form: no two forms
// of different shapes may share a key (a far cylinder once drew as a plane).
TEST(Meshes, EveryFormOfEveryShapeHasItsOwnKey) {
    std::map<int, std::pair<int, int>> seen;  // key → (shape, detail)
    auto add = [&](const ShapeFit& f) {
        for (int detail = 0; detail < (f.round() ? 3 : 1); ++detail) {
            const int key = f.meshKey + detail * kLowDetailKey;
            auto [it, fresh] = seen.try_emplace(key, f.shape, detail);
            EXPECT_TRUE(fresh || it->second == std::make_pair(f.shape, detail))
                << "key " << key << ": shape " << f.shape << " form " << detail << " and shape " << it->second.first
                << " form " << it->second.second;
        }
    };
    for (int shape = 0; shape < kShapeCount; ++shape)
        for (float tall : {0.2f, 1.0f, 2.5f, 9.0f}) add(fitShape(shape, {1, tall, 1}));
    ShapeFit curtain = curtainFit({200, 30, 200});
    EXPECT_FALSE(curtain.round()) << "a curtain has no coarser forms";
    add(curtain);
    Mesh tube = makeMesh(curtain);
    for (size_t i = 0; i < tube.vertexCount(); ++i) ASSERT_NEAR(tube.normal(i).y, 0.0f, 1e-5f) << "no caps";
}

}  // namespace
}  // namespace dw::client
