/*
 * Reduces each shape call to an axis-aligned bounding box and a colour, appended to one list in
 * call order, while text goes to a second list with its box and pixel size. Tests read the lists
 * directly or ask for the box around all the shapes. Nothing here empties the lists, so a painter
 * used for two drawings holds both.
 */
#pragma once
// A Painter that keeps what it was asked to draw, for tests of the client's drawings.
#include <string>
#include <vector>

#include "client/paint.h"

namespace dw::client {

struct RecordingPainter : Painter {
    struct Shape { Rect bounds; Color color; };
    struct Label { std::string text; Rect box; float px; Color color; };
    std::vector<Shape> shapes;
    std::vector<Label> labels;

    void rect(const Rect& r, Color c) override { shapes.push_back({r, c}); }
    void disc(Vec2 p, float radius, Color c) override {
        // Kept as the square around the disc: centre (10, 10) and radius 3 give {7, 7, 6, 6}.
        shapes.push_back({{p.x - radius, p.y - radius, 2 * radius, 2 * radius}, c});
    }
    void triangle(Vec2 a, Vec2 b, Vec2 c, Color col) override {
        float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        shapes.push_back({{x0, y0, x1 - x0, y1 - y0}, col});
    }
    void text(const std::string& s, const Rect& box, float px, TextAlign, Color c) override {
        labels.push_back({s, box, px, c});
    }
    // A plain estimate: 0.55 em per character.
    float textWidth(const std::string& s, float px) const override { return 0.55f * px * static_cast<float>(s.size()); }

    // The bounds of everything drawn.
    Rect extent() const {
        // Labels do not count, so a drawing of text alone also ends here; the inverted start
        // values below would otherwise give a huge negative size.
        if (shapes.empty()) return {};
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const Shape& s : shapes) {
            x0 = std::min(x0, s.bounds.x); y0 = std::min(y0, s.bounds.y);
            x1 = std::max(x1, s.bounds.x + s.bounds.w); y1 = std::max(y1, s.bounds.y + s.bounds.h);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace dw::client
