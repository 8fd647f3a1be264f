#include "client/compass_strip.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "client/ui_layout.h"

namespace dw::client {

namespace {
constexpr int kMarksPerTurn = 32;
const char* const kNames[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
}  // namespace

namespace {
// Calls `f` with each mark in turn: the strip draws them without a list.
template <class F> void forEachMark(const Rect& r, float u0, float uw, F&& f) {
    uw = std::max(uw, 1e-4f);
    const float cx = r.x + r.w * 0.5f;
    const int first = static_cast<int>(std::floor((u0 - uw * 0.5f) * kMarksPerTurn));
    const int last = static_cast<int>(std::ceil((u0 + uw * 0.5f) * kMarksPerTurn));
    for (int k = first; k <= last; ++k) {
        const float u = static_cast<float>(k) / kMarksPerTurn;
        const float x = cx + (u - u0) / uw * r.w;
        if (x < r.x - 0.01f || x > r.x + r.w + 0.01f) continue;
        const int idx = ((k % kMarksPerTurn) + kMarksPerTurn) % kMarksPerTurn;
        const bool major = idx % 4 == 0;
        f(x, major, major ? kNames[idx / 4] : "", idx == 0);
    }
}
}  // namespace

std::vector<CompassMark> compassMarks(const Rect& r, float u0, float uw) {
    std::vector<CompassMark> out;
    forEachMark(r, u0, uw, [&](float x, bool major, const char* label, bool north) {
        out.push_back({x, major, label, north});
    });
    return out;
}

float compassHeadingAt(const Rect& r, float u0, float uw, float x) {
    const float u = u0 + (x - (r.x + r.w * 0.5f)) / std::max(r.w, 1e-4f) * std::max(uw, 1e-4f);
    // With u0 = 0 and uw = 0.5 the left end gives u = -0.25, so -90°, which is lifted to 270°.
    float deg = std::fmod(u * 360.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg;
}

void drawCompassStrip(Painter& p, const Rect& r, float u0, float uw, Color tint, float s) {
    p.rect(r, {0.05f * tint.r, 0.06f * tint.g, 0.08f * tint.b, 0.9f * tint.a});  // dark enough for its letters on a bright sky
    p.frame(r, std::max(1.0f, s), withAlpha(tint, 0.35f * tint.a));
    // Marks fade towards the ends, so the centre reads first.
    forEachMark(r, u0, uw, [&](float x, bool major, const char* label, bool north) {
        const float edge = std::fabs(x - (r.x + r.w * 0.5f)) / std::max(r.w * 0.5f, 1.0f);
        const float fade = 1.0f - 0.6f * edge * edge;
        const float th = major ? r.h * 0.35f : r.h * 0.18f;
        p.rect({x - std::max(1.0f, s), r.y, 2 * std::max(1.0f, s), th}, withAlpha(tint, 0.85f * tint.a * fade));
        if (major) {
            // The names fade less than the marks: each still reads 4.5:1 on the
            // dark backing at the ends, north's red too.
            const float letters = std::max(fade, 0.8f);
            Color c = north ? Color{1, 0.62f, 0.56f, tint.a * letters} : withAlpha(tint, tint.a * letters);
            p.text(label, {x - 30 * s, r.y + th, 60 * s, r.h - th}, textPixels(r.h * 0.5f, 1, displayShape().pixelsPerMm),
                   TextAlign::Centre, c);
        }
    });
    // The pointer: the heading is what stands under it.
    const float cx = r.x + r.w * 0.5f, ps = std::max(4.0f, r.h * 0.22f);
    p.rect({cx - std::max(1.0f, s), r.y, 2 * std::max(1.0f, s), r.h * 0.4f}, {1, 0.85f, 0.3f, 0.9f * tint.a});
    p.triangle({cx - ps, r.y - ps}, {cx + ps, r.y - ps}, {cx, r.y}, {1, 0.85f, 0.3f, tint.a});
}

bool isCompassStrip(const RawImage& image) { return image.icon == kCompassIcon; }

}  // namespace dw::client
