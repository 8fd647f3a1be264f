#pragma once
// A TTF font baked once into a one-channel glyph atlas (stb_truetype's pack
// API, oversampled so that small sizes stay sharp), and text laid out as glyph
// quads in pixels with +y up. No graphics here; the renderer uploads the atlas.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dw::client {

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels, y up (y0 bottom)
    float u0, v0, u1, v1;  // atlas (v0 at the bottom edge)
};

// Codepoints of UTF-8 text; malformed bytes read as U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view s);
// The codepoint at byte `i` of `s` (i < s.size()), moving `i` past it: text is
// read in place each frame, with no list made.
uint32_t nextCodepoint(std::string_view s, size_t& i);

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool load(const std::string& ttfPath, std::string* error);
    bool loaded() const { return !atlas_.empty(); }
    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    const std::vector<uint8_t>& atlas() const { return atlas_; }

    // Metrics at a pixel size (the height of a line from ascent to descent).
    float ascent(float px) const;
    float descent(float px) const;  // negative
    float lineHeight(float px) const;
    float advance(std::string_view utf8, float px) const;

    // One line starting at (x, baseline).
    void line(std::string_view utf8, float x, float baseline, float px, std::vector<GlyphQuad>& out) const;
    // Text in a box: wrapped at spaces to `width` (0 = no wrap), aligned 0 left /
    // 1 centre / 2 right, the block centred vertically on `centreY`.
    // Returns the number of lines.
    int block(std::string_view utf8, float left, float width, float centreY, float px, int alignment,
              bool wrap, std::vector<GlyphQuad>& out) const;
    std::vector<std::string> wrapLines(std::string_view utf8, float width, float px) const;
    // The same lines as views into `utf8`, into `lines` (its room reused).
    void wrapSpans(std::string_view utf8, float width, float px, std::vector<std::string_view>& lines) const;

private:
    struct Impl;
    Impl* impl_ = nullptr;
    std::vector<uint8_t> atlas_;
    int atlasW_ = 0, atlasH_ = 0;
};

}  // namespace dw::client
