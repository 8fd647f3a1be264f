/*
 * Measures the time between updates on the engine's real-time clock and turns the object by speed
 * times that: 90 degrees per second over 0.02 s gives 1.8 degrees.
 */
#include "game/world/SpinObject.h"

namespace dw::game {

void SpinObject::describe(dw::ScriptInfo<SpinObject>& s) {
    DW_FIELDS(s, SpinSpeed, _timeAtLastFrame, _timeAtCurrentFrame, deltaTime);
}
DW_REGISTER(SpinObject);

void SpinObject::update() {
    float now = static_cast<float>(engine().realtime());
    deltaTime = now - _timeAtLastFrame;
    _timeAtLastFrame = now;
    _timeAtCurrentFrame = now;
    object()->rotate(SpinSpeed * deltaTime);
}

}  // namespace dw::game
