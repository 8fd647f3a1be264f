/*
 * Builds bars, stars and rings from the triangle call that a concrete Painter supplies, so a new
 * drawing surface gets these shapes without code of its own.
 */
#include "client/paint.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

void Painter::line(Vec2 a, Vec2 b, float width, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    // Half the width at right angles to the bar: from (0,0) to (10,0) with width 2 the corners lie
    // at y = 1 and y = -1.
    float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    quad({a.x + nx, a.y + ny}, {a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}, {b.x + nx, b.y + ny}, c);
}

void Painter::star(Vec2 centre, float radius, Color c) {
    auto point = [&](int k) {
        float a = kPi * 0.5f + static_cast<float>(k) * kPi / 5.0f;
        float r = k % 2 ? radius * 0.45f : radius;
        return Vec2{centre.x + std::cos(a) * r, centre.y + std::sin(a) * r};
    };
    // Points lie 36 degrees apart, starting at the top, and point(10) meets point(0).
    for (int i = 0; i < 10; ++i) triangle(centre, point(i), point(i + 1), c);
}

void Painter::ring(Vec2 centre, float radius, float thickness, Color c, float from, float to) {
    // A full circle gets 360 / 7.5 = 48 pieces.
    const int steps = std::max(6, static_cast<int>(std::fabs(to - from) / 7.5f));
    const float inner = std::max(0.0f, radius - thickness);
    auto at = [&](float deg, float r) {
        return Vec2{centre.x + std::cos(deg * kDeg2Rad) * r, centre.y + std::sin(deg * kDeg2Rad) * r};
    };
    for (int i = 0; i < steps; ++i) {
        float a0 = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        float a1 = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(steps);
        quad(at(a0, inner), at(a0, radius), at(a1, radius), at(a1, inner), c);
    }
}

}  // namespace dw::client
