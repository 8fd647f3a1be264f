#pragma once
// Screen feedback (crosshair, hit marker, hurt flash, low-health warning,
// where a blow came from) is a small state driven by the player's facts and
// drawn as screen shapes. The world's effects are client/particles.h.
#include <array>
#include <cstdint>
#include <vector>

#include "client/draw_part.h"

namespace dw::client {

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
    // A blow from `angle` radians off the view's forward (clockwise: right is
    // positive): a marker on that side of the crosshair for a moment.
    void hurtFrom(float angle);
    static constexpr int kMarkers = 4;
    static constexpr float kMarkerLife = 1.2f;
    struct Marker {
        float angle = 0, life = 0;
    };
    const std::array<Marker, kMarkers>& markers() const { return markers_; }

private:
    FeedbackFacts facts_;
    std::array<Marker, kMarkers> markers_{};
    float marker_ = 0, hurt_ = 0, spread_ = 1, kick_ = 0, time_ = 0;
};

}  // namespace dw::client
