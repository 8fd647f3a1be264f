#pragma once
// Draws a horizontal ellipse into a line renderer, in the object's local
// coordinates: segments + 1 points, the last one closing the ring at the
// 20-degree seam. Owns nothing; the renderer belongs to its object.
#include "engine/core/components.h"
#include "engine/core/math.h"

namespace dw::game {

class WorldCircle {
public:
    WorldCircle(dw::LineRenderer* renderer, int segments, float xradius, float yradius);
    explicit WorldCircle(dw::LineRenderer* renderer);           // 256 segments, radii 5
    WorldCircle(dw::LineRenderer* renderer, int segments);      // radii 5
    WorldCircle(dw::LineRenderer* renderer, int segments, dw::Vec2 radii);  // x, then y

    // Stores the radii and redraws; the stored segment count is kept.
    void Draw(int segments, float xradius, float yradius);
    void Draw(int segments, dw::Vec2 radii);
    // The current radii (x, y).
    dw::Vec2 radii() const { return {_xradius, _yradius}; }
    int segments() const { return _segments; }

private:
    void CreatePoints();

    int _segments;
    float _xradius;
    float _yradius;
    dw::LineRenderer* _renderer;
};

}  // namespace dw::game
