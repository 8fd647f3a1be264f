#include "client/notice_overlay.h"

#include <algorithm>

namespace dw::client {

namespace {

// Lines that still do not fit (a long path has no spaces) break where they must,
// after a '/' when one is near.
void breakLongLines(std::vector<std::string>& lines, const Font& font, float width, float px) {
    std::vector<std::string> out;
    for (std::string rest : lines) {
        while (font.advance(rest, px) > width) {
            size_t fit = 0, slash = 0;
            for (size_t i = 1; i <= rest.size(); ++i) {
                if (i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) continue;
                if (font.advance(std::string_view(rest).substr(0, i), px) > width) break;
                fit = i;
                if (rest[i - 1] == '/') slash = i;
            }
            if (fit == 0) break;  // not even one character fits
            size_t cut = slash > fit / 2 ? slash : fit;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
        }
        out.push_back(std::move(rest));
    }
    lines = std::move(out);
}

}  // namespace

std::vector<NoticeBox> layoutNotices(const Notices& notices, const Font& font, int width, int height) {
    std::vector<NoticeBox> out;
    if (notices.list().empty() || !font.loaded()) return out;
    const float s = layoutScale(width, height);
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const float px = textPixels(22, s, displayShape().pixelsPerMm), pad = 14 * s, gap = 8 * s;
    const float boxW = std::min(W - 2 * gap, 720 * s);
    // Below the screens' top strip of counters and buttons, clear of the side panels.
    float top = std::max(H * 0.5f, H - 120 * s);
    for (const Notice& n : notices.list()) {
        NoticeBox b;
        b.textPx = px;
        b.lineHeight = font.lineHeight(px);
        b.lines = font.wrapLines(n.text, boxW - 2 * pad, px);
        breakLongLines(b.lines, font, boxW - 2 * pad, px);
        if (b.lines.empty()) continue;
        const float h = static_cast<float>(b.lines.size()) * b.lineHeight + 2 * pad;
        // The upper part is theirs; the game below stays playable.
        if (top - h < H * 0.3f && !out.empty()) break;
        b.box = {(W - boxW) * 0.5f, top - h, boxW, h};
        top -= h + gap;
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace dw::client
