#pragma once
// The heading strip of the HUD (a raw image whose texture is a compass): the
// texture's x (the heading ÷ 360, which the game's compass writes) is the
// heading at the strip's centre, under its pointer, and the texture width shown
// spans the strip (1 = the whole turn, the back direction at both ends).
#include <string>
#include <vector>

#include "client/paint.h"
#include "engine/core/ui.h"

namespace dw::client {

struct CompassMark {
    float x = 0;          // window pixels
    bool major = false;   // a named direction (every 45°)
    std::string label;    // "N", "NE", ... on major marks
    bool north = false;
};

// Marks every 11.25°, in the strip `r`, for the texture rectangle x `u0` and width `uw`.
std::vector<CompassMark> compassMarks(const Rect& r, float u0, float uw);
// The heading (degrees, 0 up to 360) that the strip shows at window x.
float compassHeadingAt(const Rect& r, float u0, float uw, float x);
// The strip as the player sees it: backdrop, marks, names and the centre pointer.
void drawCompassStrip(Painter& p, const Rect& r, float u0, float uw, Color tint, float scale);

// Whether a raw image is a compass strip: its content says so (RawImage::icon).
inline constexpr const char* kCompassIcon = "compass";
bool isCompassStrip(const RawImage& image);

}  // namespace dw::client
