#include "client/surfaces.h"

#include <cmath>

#include "engine/core/components.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace dw::client {

Surface surfaceNamed(std::string_view name) {
    if (name == "grass") return Surface::Grass;
    if (name == "dirt") return Surface::Dirt;
    if (name == "wood") return Surface::Wood;
    if (name == "stone") return Surface::Stone;
    if (name == "flesh") return Surface::Flesh;
    return Surface::None;
}

void SurfaceMap::add(const MeshRenderer& mr, const Mat4& world) {
    const Surface s = surfaceNamed(mr.surface);
    if (s == Surface::None) return;
    const Vec3 c{world.m[12], world.m[13], world.m[14]};
    const float sz[3] = {mr.size.x, mr.size.y, mr.size.z};
    float h[3] = {};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) h[r] += 0.5f * std::fabs(world.at(r, k)) * std::fabs(sz[k]);
    // A plane is its top face: no thickness.
    if (mr.shape == MeshShape::Plane) h[1] = 0;
    add(c - Vec3{h[0], h[1], h[2]}, c + Vec3{h[0], h[1], h[2]}, s);
}

Surface SurfaceMap::at(Vec3 p, float m) const {
    Surface best = Surface::None;
    float smallest = 1e30f;
    for (const Box& b : boxes_) {
        if (p.x < b.lo.x - m || p.x > b.hi.x + m || p.y < b.lo.y - m || p.y > b.hi.y + m || p.z < b.lo.z - m ||
            p.z > b.hi.z + m)
            continue;
        const Vec3 d = b.hi - b.lo;
        const float v = (d.x + 2 * m) * (d.y + 2 * m) * (d.z + 2 * m);
        if (v < smallest) { smallest = v; best = b.surface; }
    }
    return best;
}

Surface SurfaceMap::under(Vec3 feet) const {
    Surface best = Surface::None;
    float top = -1e30f;
    for (const Box& b : boxes_) {
        if (feet.x < b.lo.x || feet.x > b.hi.x || feet.z < b.lo.z || feet.z > b.hi.z) continue;
        if (b.hi.y > feet.y + 0.35f || b.hi.y < top) continue;
        top = b.hi.y;
        best = b.surface;
    }
    return best;
}

namespace {
void walk(const SceneObject& o, const Mat4& parent, SurfaceMap& out) {
    if (!o.activeSelf()) return;
    const Mat4 world = parent * Mat4::trs(o.localPosition(), o.localRotation(), o.localScale());
    for (auto& c : o.components())
        if (auto* mr = dynamic_cast<const MeshRenderer*>(c.get()); mr && mr->enabled && !mr->surface.empty())
            out.add(*mr, world);
    for (const SceneObject* ch : o.children()) walk(*ch, world, out);
}
}  // namespace

void gatherSurfaces(const Scene& scene, SurfaceMap& out) {
    out.clear();
    for (const SceneObject* o : scene.roots()) walk(*o, Mat4::identity(), out);
}

}  // namespace dw::client
