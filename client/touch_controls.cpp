#include "client/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "client/icons.h"

namespace dw::client {

namespace {
bool inCircle(Vec2 p, Vec2 c, float r) {
    float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= r * r;
}
Rect around(Vec2 c, float r) { return {c.x - r, c.y - r, 2 * r, 2 * r}; }
}  // namespace

void TouchControls::layout(int width, int height, float pixelsPerMm) {
    layout(width, height, pixelsPerMm, displayShape().safe);
}

void TouchControls::layout(int width, int height, float pixelsPerMm, const SafeArea& safeArea) {
    // The controls keep to the safe area, and scale with the layout inside it.
    const Rect safe = safeRect(width, height, safeArea);
    const float s = layoutScale(width, height, safeArea);
    const float left = safe.x, bottom = safe.y, right = safe.x + safe.w, top = safe.y + safe.h;
    const float mm = std::max(0.0f, pixelsPerMm);
    const float margin = 24 * s;
    // A thumb's size in radius: what every control reaches, whatever its corner.
    const float thumb = kMinTargetMm * 0.5f * mm * 1.02f;
    // Each corner's controls grow from their reference size towards a thumb's
    // millimetres, as far as the corner lets them.
    auto grow = [&](float refSize, float thumbMm, float cap) { return std::clamp(thumbMm * mm, refSize * s, cap); };

    stickRadius = std::max(grow(96, 10, (kStickCorner * s - margin) * 0.5f), thumb);
    stickCentre = {left + margin + stickRadius, bottom + margin + stickRadius};

    // The fire button and its arc of weapons grow together, by one factor; at
    // their reference size the arc reaches `reach` pixels out from the margin.
    const float arc = 70 + 34 + 12;  // fire radius + weapon radius + gap
    const float reach = 70 + 34 + arc * std::max(std::sin(110.0f * kDeg2Rad), -std::cos(180.0f * kDeg2Rad));
    const float want = std::max({1.0f, 8 * mm / (70 * s), 5 * mm / (34 * s)});
    const float f = std::min(want, std::max(1.0f, (kFireCorner * s - margin) / (reach * s)));
    fireRadius = std::max(70 * s * f, thumb);
    weaponRadius = std::max(34 * s * f, thumb);
    const float gap = std::max(12 * s * f, kTargetGapMm * mm * 1.1f);
    fireCentre = {right - margin - fireRadius, bottom + margin + fireRadius};
    // An arc round the fire button, from above it to its left, wide enough
    // that two weapons never come within a gap of each other.
    const float step = 35.0f * kDeg2Rad;
    const float r = std::max(fireRadius + weaponRadius + gap, (weaponRadius + gap * 0.5f) / std::sin(step * 0.5f));
    for (int i = 0; i < 3; ++i) {
        const float a = 110.0f * kDeg2Rad + step * static_cast<float>(i);
        weaponCentre[i] = {fireCentre.x + std::cos(a) * r, fireCentre.y + std::sin(a) * r};
    }

    pauseRadius = std::max(grow(28, 4.5f, (kPauseCorner * s - margin) * 0.5f), thumb);
    pauseCentre = {right - margin - pauseRadius, top - margin - pauseRadius};
}

std::vector<Rect> TouchControls::corners(int width, int height, float pixelsPerMm) {
    const Rect safe = safeRect(width, height);
    const float s = layoutScale(width, height);
    const float l = safe.x, b = safe.y, r = safe.x + safe.w, t = safe.y + safe.h;
    // A corner is its reference square, or as much more as a thumb's controls take.
    TouchControls tc;
    tc.layout(width, height, pixelsPerMm);
    const auto z = tc.zones();
    const float margin = 24 * s;
    const float stick = std::max(kStickCorner * s, z[0].x + z[0].w - l + margin * 0.5f);
    const float fireW = std::max(kFireCorner * s, r - z[1].x + margin * 0.5f);
    const float fireH = std::max(kFireCorner * s, z[1].y + z[1].h - b + margin * 0.5f);
    const float pause = std::max(kPauseCorner * s, r - z[2].x + margin * 0.5f);
    return {{l, b, stick, stick}, {r - fireW, b, fireW, fireH}, {r - pause, t - pause, pause, pause}};
}

std::vector<Rect> TouchControls::zones() const {
    Rect fire = around(fireCentre, fireRadius);
    // The fire box grows to hold each weapon button, so the result has three boxes in the same
    // order as corners().
    for (const Vec2& c : weaponCentre) {
        Rect r = around(c, weaponRadius);
        float x0 = std::min(fire.x, r.x), y0 = std::min(fire.y, r.y);
        float x1 = std::max(fire.x + fire.w, r.x + r.w), y1 = std::max(fire.y + fire.h, r.y + r.h);
        fire = {x0, y0, x1 - x0, y1 - y0};
    }
    return {around(stickCentre, stickRadius), fire, around(pauseCentre, pauseRadius)};
}

bool TouchControls::onStick(Vec2 p) const { return inCircle(p, stickCentre, stickRadius * 1.25f); }

void drawTouchControls(Painter& p, const TouchControls& tc, float s) {
    p.disc(tc.stickCentre, tc.stickRadius, {1, 1, 1, 0.12f});
    p.ring(tc.stickCentre, tc.stickRadius, std::max(2.0f, 3 * s), {1, 1, 1, 0.4f});
    // The knob's centre moves up to 0.6 of the radius for a stick value of length 1, and its own
    // radius is 0.42, so at full deflection it just reaches the rim.
    const Vec2 knob{tc.stickCentre.x + tc.stickValue.x * tc.stickRadius * 0.6f,
                    tc.stickCentre.y + tc.stickValue.y * tc.stickRadius * 0.6f};
    p.disc(knob, tc.stickRadius * 0.42f, {1, 1, 1, tc.stickPointer >= 0 ? 0.55f : 0.35f});

    p.disc(tc.fireCentre, tc.fireRadius, {0.9f, 0.25f, 0.2f, tc.firePointer >= 0 ? 0.62f : 0.42f});
    p.ring(tc.fireCentre, tc.fireRadius, std::max(2.0f, 3 * s), {1, 1, 1, 0.45f});
    // A crosshair: firing also aims while the finger drags.
    const float k = tc.fireRadius * 0.42f, t = std::max(2.0f, 4 * s);
    p.ring(tc.fireCentre, k, t, {1, 1, 1, 0.9f});
    p.rect({tc.fireCentre.x - t * 0.5f, tc.fireCentre.y + k * 0.5f, t, k}, {1, 1, 1, 0.9f});
    p.rect({tc.fireCentre.x - t * 0.5f, tc.fireCentre.y - k * 1.5f, t, k}, {1, 1, 1, 0.9f});
    p.rect({tc.fireCentre.x + k * 0.5f, tc.fireCentre.y - t * 0.5f, k, t}, {1, 1, 1, 0.9f});
    p.rect({tc.fireCentre.x - k * 1.5f, tc.fireCentre.y - t * 0.5f, k, t}, {1, 1, 1, 0.9f});

    const Icon weapons[3] = {Icon::SlotMelee, Icon::SlotPistol, Icon::SlotLarge};
    for (int i = 0; i < 3; ++i) {
        const float r = tc.weaponRadius;
        p.disc(tc.weaponCentre[i], r, {0.12f, 0.16f, 0.26f, tc.weaponHeld[i] ? 0.85f : 0.55f});
        drawIcon(p, weapons[i], around(tc.weaponCentre[i], r), {0.95f, 0.95f, 1, tc.weaponHeld[i] ? 1.0f : 0.85f});
    }

    p.disc(tc.pauseCentre, tc.pauseRadius, {0, 0, 0, 0.4f});
    const float bw = tc.pauseRadius * 0.22f, bh = tc.pauseRadius * 0.8f;
    // The bars run from 0.6 to 1.6 bar widths either side of the centre, so the gap between them
    // is 1.2 widths.
    p.rect({tc.pauseCentre.x - bw * 1.6f, tc.pauseCentre.y - bh * 0.5f, bw, bh}, {1, 1, 1, 0.9f});
    p.rect({tc.pauseCentre.x + bw * 0.6f, tc.pauseCentre.y - bh * 0.5f, bw, bh}, {1, 1, 1, 0.9f});
}

}  // namespace dw::client
