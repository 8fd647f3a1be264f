/*
 * Turns a segment count and two radii into points on a line renderer. Every constructor ends in
 * the four-argument one, which draws at once; later Draw() calls replace the radii and rewrite the
 * points. Without a renderer only the radii are stored.
 */
#include "game/world/WorldCircle.h"

#include <cmath>

namespace dw::game {

WorldCircle::WorldCircle(dw::LineRenderer* renderer, int segments, float xradius, float yradius)
    : _segments(segments), _xradius(xradius), _yradius(yradius), _renderer(renderer) {
    Draw(segments, xradius, yradius);
}

WorldCircle::WorldCircle(dw::LineRenderer* renderer) : WorldCircle(renderer, 256, 5.0f, 5.0f) {}

WorldCircle::WorldCircle(dw::LineRenderer* renderer, int segments) : WorldCircle(renderer, segments, 5.0f, 5.0f) {}

WorldCircle::WorldCircle(dw::LineRenderer* renderer, int segments, dw::Vec2 radii)
    : WorldCircle(renderer, segments, radii.x, radii.y) {}

void WorldCircle::Draw(int segments, float xradius, float yradius) {
    _xradius = xradius;
    _yradius = yradius;
    if (!_renderer) return;
    // Sizes the line for the points CreatePoints() writes from the stored count, so pass the count
    // given at construction.
    _renderer->setPositionCount(segments + 1);
    _renderer->useWorldSpace = false;
    CreatePoints();
}

void WorldCircle::Draw(int segments, dw::Vec2 radii) { Draw(segments, radii.x, radii.y); }

void WorldCircle::CreatePoints() {
    if (_segments + 1 <= 0) return;
    float angle = 20.0f;
    const float step = 360.0f / static_cast<float>(_segments);
    // The inclusive end closes the ring: 4 segments give 20, 110, 200, 290 and 380 degrees, the
    // last equal to 20.
    for (int i = 0; i <= _segments; ++i) {
        float rad = angle * (dw::kPi / 180.0f);
        _renderer->setPosition(i, {std::sin(rad) * _xradius, 0.0f, std::cos(rad) * _yradius});
        angle += step;
    }
}

}  // namespace dw::game
