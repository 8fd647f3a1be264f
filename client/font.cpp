#include "client/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace dw::client {

namespace {
constexpr float kBakePx = 40.0f;
struct Range { uint32_t first, count; };
// Latin text, dashes, quotes and the ellipsis, the arrows and a few signs games show.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2010, 24}, {0x2190, 4}, {0x2605, 2}, {0xFFFD, 1}};
}  // namespace

// packed runs parallel to kRanges, one table per range. info keeps pointers into ttf's bytes, so
// ttf has to live, unchanged, as long as info is used.
struct Font::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    std::vector<std::vector<stbtt_packedchar>> packed;
    float ascent = 0, descent = 0, gap = 0;  // at kBakePx

    // Finds the range holding cp and its offset there: U+2192 gives range 3, index 2. On nullptr
    // both outputs are left unset.
    const stbtt_packedchar* glyph(uint32_t cp, int& rangeIndex, int& index) const {
        for (size_t r = 0; r < std::size(kRanges); ++r)
            if (cp >= kRanges[r].first && cp < kRanges[r].first + kRanges[r].count) {
                rangeIndex = static_cast<int>(r);
                index = static_cast<int>(cp - kRanges[r].first);
                return &packed[r][static_cast<size_t>(index)];
            }
        return nullptr;
    }
};

uint32_t nextCodepoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    i += static_cast<size_t>(len);
    return cp;
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) out.push_back(nextCodepoint(s, i));
    return out;
}

Font::Font() : impl_(new Impl) {}
Font::~Font() { delete impl_; }

bool Font::load(const std::string& path, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) { if (error) *error = "cannot read the font " + path; return false; }
    impl_->ttf.assign(std::istreambuf_iterator<char>(f), {});
    if (!stbtt_InitFont(&impl_->info, impl_->ttf.data(), stbtt_GetFontOffsetForIndex(impl_->ttf.data(), 0))) {
        if (error) *error = "not a TrueType font: " + path;
        return false;
    }
    atlasW_ = 1024;
    atlasH_ = 512;
    std::vector<uint8_t> pixels(static_cast<size_t>(atlasW_ * atlasH_));
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows; the 1 pixel of padding keeps texture filtering from
    // bleeding a neighbouring glyph in.
    if (!stbtt_PackBegin(&pc, pixels.data(), atlasW_, atlasH_, 0, 1, nullptr)) {
        if (error) *error = "font atlas: out of memory";
        return false;
    }
    // Has to come before the ranges are packed, as it applies only to glyphs packed after it.
    stbtt_PackSetOversampling(&pc, 2, 2);
    impl_->packed.clear();
    bool ok = true;
    for (const Range& r : kRanges) {
        impl_->packed.emplace_back(r.count);
        ok &= stbtt_PackFontRange(&pc, impl_->ttf.data(), 0, kBakePx, static_cast<int>(r.first),
                                  static_cast<int>(r.count), impl_->packed.back().data()) != 0;
    }
    stbtt_PackEnd(&pc);
    if (!ok) { if (error) *error = "font atlas too small"; return false; }
    int a, d, g;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    // This scale makes ascent minus descent equal kBakePx, so at any px the ink height of a line
    // is px itself.
    float s = stbtt_ScaleForPixelHeight(&impl_->info, kBakePx);
    impl_->ascent = static_cast<float>(a) * s;
    impl_->descent = static_cast<float>(d) * s;
    impl_->gap = static_cast<float>(g) * s;
    // Set last because loaded() tests the atlas: a first load that fails part way leaves the font
    // unloaded.
    atlas_ = std::move(pixels);
    return true;
}

float Font::ascent(float px) const { return impl_->ascent * px / kBakePx; }
float Font::descent(float px) const { return impl_->descent * px / kBakePx; }
float Font::lineHeight(float px) const { return (impl_->ascent - impl_->descent + impl_->gap) * px / kBakePx; }

float Font::advance(std::string_view utf8, float px) const {
    if (!loaded()) return 0;
    float x = 0;
    for (size_t at = 0; at < utf8.size();) {
        uint32_t cp = nextCodepoint(utf8, at);
        int r, i;
        const stbtt_packedchar* g = impl_->glyph(cp, r, i);
        if (!g) g = impl_->glyph(0xFFFD, r, i);
        if (g) x += g->xadvance;
    }
    return x * px / kBakePx;
}

void Font::line(std::string_view utf8, float x, float baseline, float px, std::vector<GlyphQuad>& out) const {
    if (!loaded()) return;
    float s = px / kBakePx;
    float pen = 0;  // in bake pixels
    for (size_t at = 0; at < utf8.size();) {
        uint32_t cp = nextCodepoint(utf8, at);
        int r, i;
        if (!impl_->glyph(cp, r, i) && !impl_->glyph(0xFFFD, r, i)) continue;
        stbtt_aligned_quad q;
        float qx = pen, qy = 0;
        stbtt_GetPackedQuad(impl_->packed[static_cast<size_t>(r)].data(), atlasW_, atlasH_, i, &qx, &qy, &q, 0);
        if (q.x1 > q.x0)
            out.push_back({x + q.x0 * s, baseline - q.y1 * s, x + q.x1 * s, baseline - q.y0 * s,
                           q.s0, q.t1, q.s1, q.t0});
        pen = qx;
    }
}

std::vector<std::string> Font::wrapLines(std::string_view utf8, float width, float px) const {
    std::vector<std::string_view> spans;
    wrapSpans(utf8, width, px, spans);
    return {spans.begin(), spans.end()};
}

// A wrapped line is always one stretch of the paragraph (words keep the spaces
// between them; spaces where it breaks, before its first word and after its
// last are left out), so lines are kept as views into the text.
void Font::wrapSpans(std::string_view utf8, float width, float px, std::vector<std::string_view>& lines) const {
    lines.clear();
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t nl = utf8.find('\n', start);
        std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (width <= 0 || advance(para, px) <= width) {
            lines.push_back(para);
        } else {
            size_t from = 0, to = 0;  // the line so far, empty while from == to
            size_t i = 0;
            while (i < para.size()) {
                size_t sp = para.find(' ', i);
                size_t end = sp == std::string_view::npos ? para.size() : sp;
                if (from != to && advance(para.substr(from, end - from), px) > width) {
                    lines.push_back(para.substr(from, to - from));
                    from = i;
                } else if (from == to) {
                    from = i;
                }
                to = end;
                if (sp == std::string_view::npos) break;
                i = sp + 1;
            }
            lines.push_back(para.substr(from, to - from));
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

int Font::block(std::string_view utf8, float left, float width, float centreY, float px, int alignment,
                bool wrap, std::vector<GlyphQuad>& out) const {
    if (!loaded()) return 0;
    thread_local std::vector<std::string_view> lines;  // kept: texts are laid out every frame
    wrapSpans(utf8, wrap ? width : 0.0f, px, lines);
    float lh = lineHeight(px);
    float top = centreY + lh * static_cast<float>(lines.size()) * 0.5f;
    // Centre the ink of a line (ascent to descent) within its line box.
    float baseline = top - (lh - (ascent(px) - descent(px))) * 0.5f - ascent(px);
    for (auto& l : lines) {
        float w = advance(l, px);
        float x = alignment == 0 ? left : alignment == 2 ? left + width - w : left + (width - w) * 0.5f;
        line(l, x, baseline, px, out);
        baseline -= lh;
    }
    return static_cast<int>(lines.size());
}

}  // namespace dw::client
