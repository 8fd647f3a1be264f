#pragma once
// Turns its object continuously in real time, so it keeps spinning while the
// game is slowed or stopped.
#include "engine/core/engine.h"

namespace dw::game {

class SpinObject : public dw::Script {
    DW_COMPONENT(SpinObject)
public:
    dw::Vec3 SpinSpeed;              // degrees per second about the local x, y, z axes
    float _timeAtLastFrame = 0;      // real-time clock, seconds
    float _timeAtCurrentFrame = 0;
    float deltaTime = 0;             // real time between the last two frames
    void update() override;
    static void describe(dw::ScriptInfo<SpinObject>& s);
};

}  // namespace dw::game
