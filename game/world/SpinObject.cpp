#include "game/world/SpinObject.h"

void SpinObject::describe(dw::ScriptInfo<SpinObject>& s) {
    s.field("SpinSpeed", &SpinObject::SpinSpeed);
    s.field("_timeAtLastFrame", &SpinObject::_timeAtLastFrame);
    s.field("_timeAtCurrentFrame", &SpinObject::_timeAtCurrentFrame);
    s.field("deltaTime", &SpinObject::deltaTime);
}
DW_REGISTER(SpinObject);

void SpinObject::update() {
    float now = static_cast<float>(engine().realtime());
    deltaTime = now - _timeAtLastFrame;
    _timeAtLastFrame = now;
    _timeAtCurrentFrame = now;
    object()->rotate(SpinSpeed * deltaTime);
}
