#pragma once
// Short-lived effects in the world (muzzle flashes, tracers, impact and death
// puffs) kept in a fixed pool: spawning never allocates, and when the pool is
// full the oldest effect gives way. Screen feedback (crosshair, hit marker,
// hurt flash, low-health warning) is a small state driven by the player's facts
// and drawn as screen shapes.
#include <array>
#include <cstdint>
#include <vector>

#include "client/draw_part.h"

namespace dw::client {

enum class EffectKind : uint8_t { MuzzleFlash, Tracer, ImpactDust, ImpactBody, ImpactWall, DeathPuff };

struct Effect {
    EffectKind kind = EffectKind::MuzzleFlash;
    Vec3 from, to;    // a tracer runs from → to; the others sit at `from`
    float age = 0, life = 0;
    float size = 1;
    bool alive() const { return age < life; }
};

class EffectPool {
public:
    static constexpr int kCapacity = 192;
    void spawn(EffectKind kind, Vec3 from, Vec3 to = {}, float size = 1);
    void update(float dt);
    void clear() { count_ = 0; }
    int live() const { return count_; }
    void build(DrawList& out) const;
    const Effect& at(int i) const { return pool_[static_cast<size_t>(i)]; }

private:
    std::array<Effect, kCapacity> pool_{};
    int count_ = 0;
};

// The player's side of a fight, as the screen shows it.
struct FeedbackFacts {
    bool canFire = false;   // a player character is alive with a weapon in the hand
    bool aiming = false;
    bool melee = false;
    bool attacked = false;  // this frame
    bool landed = false;    // this frame the player's attack hurt someone
    bool hurt = false;      // this frame the player was hit
    float health = 1;       // fraction
};

// Pixels, origin bottom-left. Rect: corner x, y and size w, h. Disc and Ring:
// centre x, y and radius w. Line: from x, y to w, h, `thickness` wide.
struct ScreenShape {
    enum Kind : uint8_t { Rect, Disc, Ring, Line } kind = Rect;
    float x = 0, y = 0, w = 0, h = 0;
    Color color;
    float thickness = 1;
};

class Feedback {
public:
    void update(const FeedbackFacts& f, float dt);
    // Shapes for a screen of this size (scale: the UI's pixel scale), the
    // crosshair at `aim` (pixels: where the player's shots go).
    void build(Vec2 aim, float width, float height, float scale, std::vector<ScreenShape>& out) const;
    float hitMarker() const { return marker_; }
    float hurtFlash() const { return hurt_; }
    float spread() const { return spread_; }
    bool crosshairShown() const { return facts_.canFire; }
    bool lowHealth() const { return facts_.canFire && facts_.health < kLowHealth; }
    static constexpr float kLowHealth = 0.3f;

private:
    FeedbackFacts facts_;
    float marker_ = 0, hurt_ = 0, spread_ = 1, kick_ = 0, time_ = 0;
};

}  // namespace dw::client
