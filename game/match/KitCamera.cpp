/*
 * Sets zoomAmount once the base awake() has run, then leaves a routine to lower it from 20 to 11.
 */
#include "game/match/KitCamera.h"

namespace dw::game {

void KitCamera::describe(dw::ScriptInfo<KitCamera>& s) {
    s.inherit<dw::kit::ThirdPersonCamera>();
}
DW_REGISTER(KitCamera);

void KitCamera::awake() {
    ThirdPersonCamera::awake();
    zoomAmount = 20.0f;
    startRoutine(retorna());
}

dw::Routine KitCamera::retorna() {
    co_await dw::wait(10.0f);
    zoomAmount = 11.0f;
}

}  // namespace dw::game
