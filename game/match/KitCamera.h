#pragma once
// The game's camera: a deeper aiming zoom (20) for the first 10 seconds, 11 after.
#include "engine/routine.h"
#include "kit/camera.h"

class KitCamera : public dw::kit::ThirdPersonCamera {
public:
    static void describe(dw::ScriptInfo<KitCamera>& s);
    void awake() override;
    dw::Routine retorna();
};
DW_COMPONENT(KitCamera)
