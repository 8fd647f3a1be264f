#pragma once
// The game's camera: a deeper aiming zoom (20) for the first 10 seconds, 11 after.
#include "engine/core/routine.h"
#include "kit/third_person_camera.h"

namespace dw::game {

class KitCamera : public dw::kit::ThirdPersonCamera {
    DW_COMPONENT(KitCamera)
public:
    static void describe(dw::ScriptInfo<KitCamera>& s);
    void awake() override;
    dw::Routine retorna();
};

}  // namespace dw::game
