#pragma once
// What things are made of where a shot lands or a foot falls, as the content
// says (MeshRenderer.surface): never guessed from a colour or a name. Boxes in
// world space, rebuilt from the meshes each frame into storage that is kept.
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/gfx_math.h"

namespace dw {
class MeshRenderer;
class Scene;
}

namespace dw::client {

enum class Surface : uint8_t { None, Grass, Dirt, Wood, Stone, Flesh };
constexpr int kSurfaceCount = 6;

// The surface a MeshRenderer.surface names; None for empty or unknown.
Surface surfaceNamed(std::string_view name);

class SurfaceMap {
public:
    void clear() { boxes_.clear(); }
    // A mesh placed by `world`; meshes of no surface are skipped.
    void add(const MeshRenderer& mr, const Mat4& world);
    void add(Vec3 lo, Vec3 hi, Surface s) { boxes_.push_back({lo, hi, s}); }
    // What a point on or just inside something is (the smallest box that holds it).
    Surface at(Vec3 p, float margin = 0.15f) const;
    // What feet at `feet` stand on: the highest top under them (not far above).
    Surface under(Vec3 feet) const;
    size_t size() const { return boxes_.size(); }

private:
    struct Box {
        Vec3 lo, hi;
        Surface surface;
    };
    std::vector<Box> boxes_;
};

// Every active mesh of the scene that says what it is made of.
void gatherSurfaces(const Scene& scene, SurfaceMap& out);

}  // namespace dw::client
