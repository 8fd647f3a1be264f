/*
 * Measures world text: the line is laid out at a fixed 64 px, then its glyph boxes are joined and
 * scaled to metres through the font's line height.
 */
#include "client/text3d.h"

#include <algorithm>
#include <vector>

namespace dw::client {

namespace {
constexpr float kLayoutPx = 64.0f;
}

float text3DScale(const Font& font, float characterSize, float px) {
    const float line = font.lineHeight(px);
    return line > 0 ? 2.5f * characterSize / line : 0.0f;
}

TextExtent text3DExtent(const Font& font, std::string_view text, float characterSize) {
    const float k = text3DScale(font, characterSize, kLayoutPx);
    std::vector<GlyphQuad> glyphs;
    font.line(text, 0, 0, kLayoutPx, glyphs);
    // Text that yields no glyphs has zero extent; glyphs[0] needs at least one.
    if (glyphs.empty()) return {};
    float x0 = glyphs[0].x0, x1 = glyphs[0].x1, y0 = glyphs[0].y0, y1 = glyphs[0].y1;
    for (const GlyphQuad& g : glyphs) {
        x0 = std::min(x0, g.x0); x1 = std::max(x1, g.x1);
        y0 = std::min(y0, g.y0); y1 = std::max(y1, g.y1);
    }
    return {(x1 - x0) * k, (y1 - y0) * k};
}

}  // namespace dw::client
