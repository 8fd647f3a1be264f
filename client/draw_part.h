#pragma once
// One solid the renderer draws: a procedural shape of a size, placed by a world
// matrix, in a colour. Figures, weapons, effects and props are lists of these,
// so they all go through the renderer's instanced meshes.
#include <vector>

#include "client/gfx_math.h"
#include "client/mesh.h"

namespace dw::client {

struct DrawPart {
    Shape shape = Shape::Box;
    Vec3 size = Vec3::one();  // as a MeshRenderer's size: the box the shape fills
    Mat4 world;               // the shape's centre and axes (no scale)
    Color color;              // alpha < 1: drawn blended
    float glow = 0;           // 0 lit, 1 its own colour (flashes, lamps)
    float ground = 0;         // 1: shaded as ground (grass and earth)
    bool minor = false;       // a detail small views (the minimap) leave out
};

using DrawList = std::vector<DrawPart>;

// A part centred at `centre` in the frame `frame`, turned by `turn` there.
inline DrawPart partAt(const Mat4& frame, Shape shape, Vec3 centre, Vec3 size, Color color,
                       Quat turn = Quat::identity(), float glow = 0) {
    return {shape, size, frame * Mat4::trs(centre, turn, Vec3::one()), color, glow, 0, false};
}

}  // namespace dw::client
