/*
 * Keeps short-lived world effects and the player's screen feedback, and turns both into lists of
 * shapes. In EffectPool, spawn adds an effect, update ages and removes them, and build derives
 * every size, place and opacity from age over life, so nothing but age changes between frames.
 * Feedback works alike: update folds the frame's facts into a few decaying values, and build reads
 * those without changing them. Call update once a frame with the elapsed seconds, before build.
 */
#include "client/effects.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

namespace {

float lifeOf(EffectKind k) {
    switch (k) {
        case EffectKind::MuzzleFlash: return 0.06f;
        case EffectKind::Tracer: return 0.09f;
        case EffectKind::ImpactDust: return 0.45f;
        case EffectKind::ImpactBody: return 0.25f;
        case EffectKind::ImpactWall: return 0.4f;
        case EffectKind::DeathPuff: return 0.9f;
    }
    // Reached only by a value outside the enum; it keeps life above zero, which build divides by.
    return 0.1f;
}

// Normalizing a zero vector would give no direction, so a flash or tracer without length keeps the
// identity turn.
Quat along(Vec3 d) { return d.lengthSquared() > 1e-8f ? Quat::lookRotation(d.normalized()) : Quat::identity(); }

}  // namespace

void EffectPool::spawn(EffectKind kind, Vec3 from, Vec3 to, float size) {
    Effect e{kind, from, to, 0, lifeOf(kind), size};
    if (count_ < kCapacity) {
        pool_[static_cast<size_t>(count_++)] = e;
        return;
    }
    // Full: the one nearest its end gives way.
    size_t oldest = 0;
    // Compares the share of life used, not the age: a tracer 0.045 s old (half of 0.09) gives way
    // before a death puff 0.3 s old (a third of 0.9).
    float most = -1;
    for (size_t i = 0; i < pool_.size(); ++i) {
        float done = pool_[i].age / std::max(1e-4f, pool_[i].life);
        if (done > most) { most = done; oldest = i; }
    }
    pool_[oldest] = e;
}

void EffectPool::update(float dt) {
    // Compacts in place: n never passes i, so no unread entry is overwritten, and the survivors
    // stay in order at the front, where spawn and build expect them.
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        Effect e = pool_[static_cast<size_t>(i)];
        e.age += dt;
        if (e.alive()) pool_[static_cast<size_t>(n++)] = e;
    }
    count_ = n;
}

void EffectPool::build(DrawList& out) const {
    for (int i = 0; i < count_; ++i) {
        const Effect& e = pool_[static_cast<size_t>(i)];
        const float u = std::clamp(e.age / e.life, 0.0f, 1.0f);
        const Mat4 at = Mat4::trs(e.from, Quat::identity(), Vec3::one());
        switch (e.kind) {
            case EffectKind::MuzzleFlash: {
                const float r = e.size * (0.22f - 0.1f * u);
                const Quat q = along(e.to - e.from);
                out.push_back(partAt(at, Shape::Sphere, {}, Vec3{r, r, r}, {1.0f, 0.86f, 0.45f, 0.9f}, Quat::identity(), 1));
                // The streak is 2.2 r long and centred 0.9 r ahead, so it reaches from 0.2 r
                // behind the muzzle to 2 r in front.
                out.push_back(partAt(at, Shape::Box, q * Vec3{0, 0, r * 0.9f}, Vec3{r * 0.35f, r * 0.35f, r * 2.2f},
                                     {1.0f, 0.95f, 0.7f, 0.85f}, q, 1));
                break;
            }
            case EffectKind::Tracer: {
                Vec3 d = e.to - e.from;
                const float dist = d.length();
                // Too short to have a direction; dividing by dist would blow up.
                if (dist < 1e-3f) break;
                Vec3 dir = d / dist;
                // The 0.016 s lead gives a tracer some length at age 0. Over 10 units it starts
                // with its head at 1.78; at age 0.05 the head is at 7.33 and the tail, 4 behind,
                // at 3.33.
                const float head = dist * std::min(1.0f, (e.age + 0.016f) / e.life);
                // Never longer than the way the head has come, so the tail does not stick out
                // behind the start.
                const float len = std::min({4.0f, head, dist * 0.6f + 0.2f});
                Vec3 mid = e.from + dir * (head - len * 0.5f);
                out.push_back(partAt(Mat4::trs(mid, Quat::identity(), Vec3::one()), Shape::Box, {},
                                     {0.035f * e.size, 0.035f * e.size, len}, {1.0f, 0.9f, 0.55f, 0.8f}, along(dir), 1));
                break;
            }
            case EffectKind::ImpactDust: {
                // The square root makes the puff swell fast and then slow down: half of the growth
                // is done at a quarter of its life.
                const float r = e.size * (0.15f + 0.5f * std::sqrt(u));
                out.push_back(partAt(at, Shape::Sphere, {0, r * 0.3f, 0}, Vec3{r, r * 0.7f, r},
                                     {0.62f, 0.56f, 0.46f, 0.6f * (1 - u)}));
                break;
            }
            case EffectKind::ImpactBody: {
                const float r = e.size * (0.1f + 0.3f * std::sqrt(u));
                out.push_back(partAt(at, Shape::Sphere, {}, Vec3{r, r, r}, {0.75f, 0.08f, 0.05f, 0.8f * (1 - u)},
                                     Quat::identity(), 0.35f));
                break;
            }
            case EffectKind::ImpactWall: {
                const float r = e.size * (0.12f + 0.35f * std::sqrt(u));
                out.push_back(partAt(at, Shape::Sphere, {}, Vec3{r, r, r}, {0.55f, 0.5f, 0.45f, 0.65f * (1 - u)}));
                // A spark for the first 0.3 of the life; its opacity 1 - 3u is still 0.1 at the
                // cut, so it never goes negative.
                if (u < 0.3f)
                    out.push_back(partAt(at, Shape::Sphere, {}, Vec3{0.08f, 0.08f, 0.08f} * e.size,
                                         {1.0f, 0.8f, 0.4f, 1 - u * 3}, Quat::identity(), 1));
                break;
            }
            case EffectKind::DeathPuff: {
                for (int k = 0; k < 3; ++k) {
                    // 2.1 radians is about a third of a turn, which spreads the three balls evenly
                    // round the spot.
                    const float a = static_cast<float>(k) * 2.1f;
                    const float r = e.size * (0.4f + 1.0f * std::sqrt(u)) * (1 - 0.15f * static_cast<float>(k));
                    Vec3 c{std::cos(a) * 0.35f * e.size, 0.4f + 1.1f * u + 0.25f * static_cast<float>(k), std::sin(a) * 0.35f * e.size};
                    out.push_back(partAt(at, Shape::Sphere, c, Vec3{r, r * 0.85f, r},
                                         {0.36f, 0.34f, 0.32f, 0.55f * (1 - u)}));
                }
                break;
            }
        }
    }
}

void Feedback::update(const FeedbackFacts& f, float dt) {
    facts_ = f;
    time_ += dt;
    // Set to full by the event, then drained linearly: the marker is gone after 0.25 s, the hurt
    // flash after 0.5 s.
    marker_ = f.landed ? 1.0f : std::max(0.0f, marker_ - dt / 0.25f);
    hurt_ = f.hurt ? 1.0f : std::max(0.0f, hurt_ - dt / 0.5f);
    // Shots add up to a cap of 1, so rapid fire holds the crosshair open; the exponential decay
    // comes out the same whatever the frame rate.
    kick_ = f.attacked ? std::min(1.0f, kick_ + 0.6f) : kick_ * std::exp(-dt * 10.0f);
    const float target = f.aiming ? 0.45f : 1.0f;
    spread_ += (target - spread_) * (1.0f - std::exp(-dt * 12.0f));
}

void Feedback::build(Vec2 aim, float W, float H, float s, std::vector<ScreenShape>& out) const {
    const float cx = aim.x, cy = aim.y;
    // The screen's edges glow red when hurt, and pulse while health is low.
    float edge = 0.55f * hurt_;
    // The pulse swings between 0.06 and 0.34, about once a second; max lets a fresh hit outshine
    // it.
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
            // The side bands start at depth and stop short of the top, so they do not overlap the
            // horizontal ones and double the red in the corners.
            out.push_back({ScreenShape::Rect, d, depth, t, H - 2 * depth, c});
            out.push_back({ScreenShape::Rect, W - d - t, depth, t, H - 2 * depth, c});
        }
    }
    // The red edges above still show without a weapon; the crosshair and the hit marker do not.
    if (!facts_.canFire) return;
    const Color ink{1, 1, 1, 0.9f}, shade{0, 0, 0, 0.45f};
    if (facts_.melee) {
        out.push_back({ScreenShape::Ring, cx, cy, 13 * s, 0, shade});
        out.push_back({ScreenShape::Ring, cx, cy, 12 * s, 0, ink});
    } else {
        // At scale 1 the gap is 18 pixels at rest, 11.4 with the aim settled, and one shot adds up
        // to 4.8.
        const float gap = (6 + 12 * spread_ + 8 * kick_) * s, len = 9 * s, t = 2 * s;
        // The dark pass comes first and is one scaled pixel larger on each side, leaving an
        // outline round the light strokes on any background.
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
            // The two bits of k pick the four diagonals; 0.7071 keeps the stroke ends at distances
            // r0 and r1 from the centre.
            const float dx = (k & 1) ? 1.0f : -1.0f, dy = (k & 2) ? 1.0f : -1.0f;
            const float f = 0.7071f;
            out.push_back({ScreenShape::Line, cx + dx * r0 * f, cy + dy * r0 * f, cx + dx * r1 * f, cy + dy * r1 * f, c, 2.5f * s});
        }
    }
}

}  // namespace dw::client
