#include "client/mesh.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

void Mesh::bounds(Vec3& lo, Vec3& hi) const {
    lo = hi = vertexCount() ? position(0) : Vec3{};
    for (size_t i = 1; i < vertexCount(); ++i) {
        Vec3 p = position(i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

namespace {

uint32_t vertex(Mesh& m, Vec3 p, Vec3 n) {
    uint32_t i = static_cast<uint32_t>(m.vertexCount());
    m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    return i;
}

void tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }

// A quad a-b-c-d, wound so that its face normal is (b − a) × (d − a).
void quad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(m, a, b, c);
    tri(m, a, c, d);
}

// Rings of a surface of revolution around +Y, from the top down: each ring has a
// height, a radius and the normal's (radial, y) parts. Poles get one vertex
// per slice so their normals stay smooth.
struct Ring { float y, r, nr, ny; };

void revolve(Mesh& m, const std::vector<Ring>& rings, int slices) {
    uint32_t base = static_cast<uint32_t>(m.vertexCount());
    for (const Ring& ring : rings)
        for (int s = 0; s <= slices; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(slices);
            float cx = std::cos(a), cz = std::sin(a);
            vertex(m, {ring.r * cx, ring.y, ring.r * cz}, Vec3{ring.nr * cx, ring.ny, ring.nr * cz}.normalized());
        }
    uint32_t row = static_cast<uint32_t>(slices + 1);
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < slices; ++s) {
            uint32_t a = base + static_cast<uint32_t>(i) * row + static_cast<uint32_t>(s);
            uint32_t b = a + 1, c = a + row + 1, d = a + row;
            // (a → b) runs round towards +Z from +X, (a → d) runs down: (b − a) × (d − a)
            // points outwards. Pole rows have one real triangle per slice.
            bool topPole = rings[i].r < 1e-6f, bottomPole = rings[i + 1].r < 1e-6f;
            if (!topPole) tri(m, a, b, d);
            if (!bottomPole) tri(m, b, c, d);
        }
}

void disc(Mesh& m, float y, float r, int slices, bool up) {
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    uint32_t centre = vertex(m, {0, y, 0}, n);
    uint32_t first = static_cast<uint32_t>(m.vertexCount());
    for (int s = 0; s <= slices; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(slices);
        vertex(m, {r * std::cos(a), y, r * std::sin(a)}, n);
    }
    for (int s = 0; s < slices; ++s) {
        uint32_t a = first + static_cast<uint32_t>(s);
        if (up) tri(m, centre, a + 1, a);
        else tri(m, centre, a, a + 1);
    }
}

}  // namespace

Mesh makeBox() {
    Mesh m;
    struct Face { Vec3 n, u, v; };
    // u × v = n, so corners (−u−v, +u−v, +u+v, −u+v) wind outwards.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        Vec3 c = f.n * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
        uint32_t a = vertex(m, c - u - v, f.n), b = vertex(m, c + u - v, f.n);
        uint32_t cc = vertex(m, c + u + v, f.n), d = vertex(m, c - u + v, f.n);
        quad(m, a, b, cc, d);
    }
    return m;
}

Mesh makeSphere(int slices, int stacks) {
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        float s = i == 0 || i == stacks ? 0.0f : std::sin(phi);
        rings.push_back({0.5f * std::cos(phi), 0.5f * s, s, std::cos(phi)});
    }
    Mesh m;
    revolve(m, rings, slices);
    return m;
}

Mesh makeCapsule(float ratio, int slices, int stacks) {
    ratio = std::max(1.0f, ratio);
    float c = (ratio - 1.0f) * 0.5f;  // half the straight part
    if (stacks % 2) ++stacks;
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        float phi = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        float s = i == 0 || i == stacks ? 0.0f : std::sin(phi);
        float y = 0.5f * std::cos(phi);
        if (i == stacks / 2) {
            rings.push_back({y + c, 0.5f, 1.0f, 0.0f});
            rings.push_back({y - c, 0.5f, 1.0f, 0.0f});
        } else {
            rings.push_back({y + (i < stacks / 2 ? c : -c), 0.5f * s, s, std::cos(phi)});
        }
    }
    Mesh m;
    revolve(m, rings, slices);
    return m;
}

Mesh makeCylinder(int slices) {
    Mesh m;
    revolve(m, {{0.5f, 0.5f, 1, 0}, {-0.5f, 0.5f, 1, 0}}, slices);
    disc(m, 0.5f, 0.5f, slices, true);
    disc(m, -0.5f, 0.5f, slices, false);
    return m;
}

Mesh makeTube(int slices) {
    Mesh m;
    revolve(m, {{0.5f, 0.5f, 1, 0}, {-0.5f, 0.5f, 1, 0}}, slices);
    return m;
}

Mesh makePlane() {
    Mesh m;
    Vec3 n{0, 1, 0};
    // (b − a) = +Z, (d − a) = +X: +Z × +X = +Y.
    uint32_t a = vertex(m, {-0.5f, 0, -0.5f}, n), b = vertex(m, {-0.5f, 0, 0.5f}, n);
    uint32_t c = vertex(m, {0.5f, 0, 0.5f}, n), d = vertex(m, {0.5f, 0, -0.5f}, n);
    quad(m, a, b, c, d);
    return m;
}

Mesh makeCone(int slices) {
    Mesh m;
    // The side's normal leans up by the slope: (radial 1, up 0.5) for radius 0.5 over height 1.
    revolve(m, {{0.5f, 0.0f, 1.0f, 0.5f}, {-0.5f, 0.5f, 1.0f, 0.5f}}, slices);
    disc(m, -0.5f, 0.5f, slices, false);
    return m;
}

Mesh makeRoof() {
    Mesh m;
    auto face = [&](std::initializer_list<Vec3> pts) {
        std::vector<Vec3> p(pts);
        Vec3 n = cross(p[1] - p[0], p[2] - p[0]).normalized();
        uint32_t base = static_cast<uint32_t>(m.vertexCount());
        for (Vec3 q : p) vertex(m, q, n);
        for (uint32_t i = 1; i + 1 < p.size(); ++i) tri(m, base, base + i, base + i + 1);
    };
    const float h = 0.5f;
    // Slopes (towards −Z and +Z), gables (at ±X), the underside.
    face({{-h, -h, -h}, {-h, h, 0}, {h, h, 0}, {h, -h, -h}});
    face({{h, -h, h}, {h, h, 0}, {-h, h, 0}, {-h, -h, h}});
    face({{h, -h, -h}, {h, h, 0}, {h, -h, h}});
    face({{-h, -h, h}, {-h, h, 0}, {-h, -h, -h}});
    face({{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}});
    return m;
}

Mesh makeRock() {
    // A coarse ball with each vertex pushed in or out, drawn with a normal per
    // face so the facets catch the light like split stone.
    Mesh ball = makeSphere(kLowSlices, kLowStacks);
    auto lump = [](Vec3 p) {
        Vec3 d = p.normalized();
        float k = std::sin(d.x * 5.1f + 1.3f) * std::sin(d.y * 4.3f + 0.7f) * std::sin(d.z * 6.1f + 2.1f);
        return 0.84f + 0.16f * k + 0.05f * std::sin(d.x * 13.0f + d.z * 11.0f);
    };
    Mesh m;
    for (size_t t = 0; t + 2 < ball.indices.size(); t += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            Vec3 q = ball.position(ball.indices[t + static_cast<size_t>(k)]);
            // The seam's twin vertices and the poles must land on one point.
            p[k] = q.normalized() * (0.5f * lump(q));
            if (std::fabs(q.y) > 0.499f) p[k] = {0, q.y > 0 ? 0.5f * lump(q) : -0.5f * lump(q), 0};
        }
        Vec3 n = cross(p[1] - p[0], p[2] - p[0]);
        if (n.lengthSquared() < 1e-12f) continue;
        n = n.normalized();
        uint32_t a = vertex(m, p[0], n), b = vertex(m, p[1], n), c = vertex(m, p[2], n);
        tri(m, a, b, c);
    }
    return m;
}

ShapeFit fitShape(int shape, Vec3 size) {
    ShapeFit f;
    f.shape = std::clamp(shape, 0, kShapeCount - 1);
    f.meshKey = f.shape * 1000;
    f.scale = size;
    if (f.shape == static_cast<int>(Shape::Capsule)) {
        float d = std::max(std::fabs(size.x), std::fabs(size.z));
        float ratio = d > 1e-6f ? std::fabs(size.y) / d : 1.0f;
        // Quarter steps up to 8 diameters tall: few meshes, caps that stay round.
        int step = std::clamp(static_cast<int>(std::lround(ratio * 4.0f)), 4, 32);
        f.capsuleRatio = static_cast<float>(step) / 4.0f;
        f.meshKey += step;
        f.scale = {size.x, size.y / f.capsuleRatio, size.z};
    }
    return f;
}

ShapeFit curtainFit(Vec3 size) {
    ShapeFit f = fitShape(static_cast<int>(Shape::Cylinder), size);
    f.curtain = true;
    f.meshKey += 900;
    return f;
}

Mesh makeMesh(const ShapeFit& fit) {
    if (fit.curtain) return makeTube(kCurtainSlices);
    int sl = fit.detail == 2 ? kTinySlices : fit.detail == 1 ? kLowSlices : kRoundSlices;
    int st = fit.detail == 2 ? kTinyStacks : fit.detail == 1 ? kLowStacks : kRoundStacks;
    switch (static_cast<Shape>(fit.shape)) {
        case Shape::Box: return makeBox();
        case Shape::Sphere: return makeSphere(sl, st);
        case Shape::Capsule: return makeCapsule(fit.capsuleRatio, sl, fit.detail == 2 ? kTinyCapsuleStacks : st);
        case Shape::Cylinder: return makeCylinder(sl);
        case Shape::Plane: return makePlane();
        case Shape::Cone: return makeCone(sl);
        case Shape::Roof: return makeRoof();
        case Shape::Rock: return makeRock();
    }
    return makeBox();
}

}  // namespace dw::client
