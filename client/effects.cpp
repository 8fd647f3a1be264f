#include "client/effects.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

void Feedback::hurtFrom(float angle) {
    // A blow from about the same side renews its marker; else the faintest gives way.
    Marker* slot = &markers_[0];
    for (Marker& m : markers_) {
        if (m.life > 0 && std::fabs(std::remainder(m.angle - angle, 2 * kPi)) < 0.35f) { slot = &m; break; }
        if (m.life < slot->life) slot = &m;
    }
    *slot = {angle, kMarkerLife};
}

void Feedback::update(const FeedbackFacts& f, float dt) {
    facts_ = f;
    for (Marker& m : markers_) m.life = std::max(0.0f, m.life - dt);
    time_ += dt;
    marker_ = f.landed ? 1.0f : std::max(0.0f, marker_ - dt / 0.25f);
    hurt_ = f.hurt ? 1.0f : std::max(0.0f, hurt_ - dt / 0.5f);
    kick_ = f.attacked ? std::min(1.0f, kick_ + 0.6f) : kick_ * std::exp(-dt * 10.0f);
    const float target = f.aiming ? 0.45f : 1.0f;
    spread_ += (target - spread_) * (1.0f - std::exp(-dt * 12.0f));
}

void Feedback::build(Vec2 aim, float W, float H, float s, std::vector<ScreenShape>& out) const {
    const float cx = aim.x, cy = aim.y;
    // The screen's edges glow red when hurt, and pulse while health is low.
    float edge = 0.55f * hurt_;
    if (lowHealth()) edge = std::max(edge, 0.2f + 0.14f * std::sin(time_ * 6.0f));
    if (edge > 0.01f) {
        const int bands = 16;
        const float depth = std::min(W, H) * 0.14f;
        for (int i = 0; i < bands; ++i) {
            const float d = depth * static_cast<float>(i) / bands, t = depth / bands;
            const float k = 1 - static_cast<float>(i) / bands;
            const Color c{0.8f, 0.04f, 0.03f, edge * k * k * 0.3f};
            out.push_back({ScreenShape::Rect, 0, d, W, t, c});
            out.push_back({ScreenShape::Rect, 0, H - d - t, W, t, c});
            out.push_back({ScreenShape::Rect, d, depth, t, H - 2 * depth, c});
            out.push_back({ScreenShape::Rect, W - d - t, depth, t, H - 2 * depth, c});
        }
    }
    // Where blows came from: a red arc round the crosshair on that side.
    for (const Marker& m : markers_) {
        if (m.life <= 0) continue;
        const float k = std::min(1.0f, m.life / (kMarkerLife * 0.5f));
        const float r = std::min(W, H) * 0.2f;
        const Color c{0.95f, 0.12f, 0.08f, 0.85f * k}, dark{0, 0, 0, 0.35f * k};
        const int steps = 6;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < steps; ++i) {
                const float a0 = m.angle - 0.32f + 0.64f * static_cast<float>(i) / steps;
                const float a1 = m.angle - 0.32f + 0.64f * static_cast<float>(i + 1) / steps;
                const float w = (pass == 0 ? 9.0f : 6.0f) * s * (1.0f - 0.5f * std::fabs(static_cast<float>(i) + 0.5f - steps * 0.5f) / (steps * 0.5f));
                out.push_back({ScreenShape::Line, cx + std::sin(a0) * r, cy + std::cos(a0) * r, cx + std::sin(a1) * r,
                               cy + std::cos(a1) * r, pass == 0 ? dark : c, w});
            }
    }
    if (!facts_.canFire) return;
    const Color ink{1, 1, 1, 0.9f}, shade{0, 0, 0, 0.45f};
    if (facts_.melee) {
        out.push_back({ScreenShape::Ring, cx, cy, 13 * s, 0, shade});
        out.push_back({ScreenShape::Ring, cx, cy, 12 * s, 0, ink});
    } else {
        const float gap = (6 + 12 * spread_ + 8 * kick_) * s, len = 9 * s, t = 2 * s;
        for (int k = 0; k < 2; ++k) {
            const Color c = k == 0 ? shade : ink;
            const float o = k == 0 ? 1 * s : 0;
            out.push_back({ScreenShape::Rect, cx - gap - len - o, cy - t / 2 - o, len + 2 * o, t + 2 * o, c});
            out.push_back({ScreenShape::Rect, cx + gap - o, cy - t / 2 - o, len + 2 * o, t + 2 * o, c});
            out.push_back({ScreenShape::Rect, cx - t / 2 - o, cy - gap - len - o, t + 2 * o, len + 2 * o, c});
            out.push_back({ScreenShape::Rect, cx - t / 2 - o, cy + gap - o, t + 2 * o, len + 2 * o, c});
        }
    }
    out.push_back({ScreenShape::Disc, cx, cy, 1.6f * s, 0, ink});
    if (marker_ > 0.01f) {
        // A hit: four short strokes on the diagonals.
        const Color c{1.0f, 0.95f, 0.85f, marker_};
        const float r0 = 9 * s, r1 = 18 * s;
        for (int k = 0; k < 4; ++k) {
            const float dx = (k & 1) ? 1.0f : -1.0f, dy = (k & 2) ? 1.0f : -1.0f;
            const float f = 0.7071f;
            out.push_back({ScreenShape::Line, cx + dx * r0 * f, cy + dy * r0 * f, cx + dx * r1 * f, cy + dy * r1 * f, c, 2.5f * s});
        }
    }
}

}  // namespace dw::client
