/*
 * Moves the object down each frame with growing speed until its height reaches restHeight.
 */
#include "game/heroes/PrizeFall.h"

namespace dw::game {

void PrizeFall::describe(dw::ScriptInfo<PrizeFall>& s) {
    DW_FIELDS(s, gravity, restHeight);
}
DW_REGISTER(PrizeFall);

void PrizeFall::update() {
    dw::Vec3 p = object()->position();
    if (p.y <= restHeight) return;
    float dt = deltaTime();
    // Speed grows before the move: from rest, with gravity 9.8 and a 0.1 s frame, it becomes 0.98
    // and the prize drops 0.098.
    speed_ += gravity * dt;
    p.y -= speed_ * dt;
    // A long frame could overshoot, so the height is clamped; zeroing the speed lets a later fall
    // start from rest.
    if (p.y < restHeight) { p.y = restHeight; speed_ = 0; }
    object()->setPosition(p);
}

}  // namespace dw::game
