#pragma once
// A flat drawing surface in window pixels (origin bottom-left, y up): what the
// client's HUD pictures, icons and overlay screens are drawn with. The renderer
// paints through it in its screen pass; tests record what would be drawn, so a
// drawing is checked without a GL context.
#include <string>

#include "client/ui_layout.h"
#include "engine/core/math.h"

namespace dw::client {

enum class TextAlign { Left = 0, Centre = 1, Right = 2 };

class Painter {
public:
    virtual ~Painter() = default;
    virtual void rect(const Rect& r, Color c) = 0;
    virtual void disc(Vec2 centre, float radius, Color c) = 0;
    virtual void triangle(Vec2 a, Vec2 b, Vec2 c, Color col) = 0;
    // One line of text centred vertically in `box`, aligned inside its width.
    virtual void text(const std::string& s, const Rect& box, float px, TextAlign align, Color c) = 0;
    virtual float textWidth(const std::string& s, float px) const = 0;
    // Hero `hero`'s portrait drawn from the hero's figure over `r`, faded by
    // `alpha`, where this surface has one; false: the caller draws its own.
    virtual bool heroPortrait(int hero, const Rect& r, float alpha) {
        (void)hero, (void)r, (void)alpha;
        return false;
    }

    // --- built from the above
    void frame(const Rect& r, float t, Color c) {
        rect({r.x, r.y, r.w, t}, c);
        rect({r.x, r.y + r.h - t, r.w, t}, c);
        rect({r.x, r.y + t, t, r.h - 2 * t}, c);
        rect({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c);
    }
    void quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color col) {
        triangle(a, b, c, col);
        triangle(a, c, d, col);
    }
    // A bar from a to b, `width` across.
    void line(Vec2 a, Vec2 b, float width, Color c);
    // A five-pointed star.
    void star(Vec2 centre, float radius, Color c);
    // A ring `thickness` wide inside `radius`; `from`..`to` (degrees, counter-clockwise
    // from +x) draws only that arc.
    void ring(Vec2 centre, float radius, float thickness, Color c, float from = 0, float to = 360);
};

// Colour helpers shared by the drawings.
inline Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color mixColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

}  // namespace dw::client
