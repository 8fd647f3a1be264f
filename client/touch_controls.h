#pragma once
// The phone controls drawn over a match: a stick for the left thumb, a fire
// button with the three weapons round it for the right, and a pause button in
// the top-right corner. They sit in three corners that the match HUD keeps free
// (the squares below, in reference pixels, scaled like the HUD), at every window
// size, landscape or portrait. They scale like the HUD, and on a dense screen
// grow towards a thumb's size as far as their corner allows. Healing is the
// scene's own Heal button. Each finger works on its own, so moving, aiming and
// firing go together.
#include <vector>

#include "client/paint.h"
#include "client/ui_layout.h"

namespace dw::client {

// The corners the HUD leaves free, in reference pixels from the screen's corner.
inline constexpr float kStickCorner = 250;  // bottom left
inline constexpr float kFireCorner = 300;   // bottom right
inline constexpr float kPauseCorner = 110;  // top right

struct TouchControls {
    bool enabled = false;
    // Layout in window pixels (origin bottom-left), from layout().
    Vec2 stickCentre; float stickRadius = 0;
    Vec2 fireCentre; float fireRadius = 0;
    Vec2 weaponCentre[3]; float weaponRadius = 0;
    Vec2 pauseCentre; float pauseRadius = 0;
    // State.
    int stickPointer = -1, firePointer = -1;
    Vec2 stickValue;  // −1..1 each way
    bool weaponHeld[3] = {};

    // `pixelsPerMm`: the display's density (0 when unknown).
    void layout(int width, int height, float pixelsPerMm = 0);  // in the screen's safe area
    void layout(int width, int height, float pixelsPerMm, const SafeArea& safe);
    // The zones the controls take (the stick's, the fire button's with its
    // weapons, the pause button's); each lies inside its corner.
    std::vector<Rect> zones() const;
    // The three corners, in window pixels, in the same order: their reference
    // squares, grown where a dense screen's thumb-sized controls need more.
    static std::vector<Rect> corners(int width, int height, float pixelsPerMm = 0);
    // Where the stick takes a finger (a little beyond its ring, for a thumb that lands short).
    bool onStick(Vec2 p) const;
};

void drawTouchControls(Painter& p, const TouchControls& tc, float scale);

}  // namespace dw::client
