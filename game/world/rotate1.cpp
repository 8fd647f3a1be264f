#include "game/world/rotate1.h"

#include <cmath>

#include "engine/services/services.h"

namespace dw::game {

void rotate1::describe(dw::ScriptInfo<rotate1>&) {}
DW_REGISTER(rotate1);

void rotate1::onDrag() {
    float in = input().getAxis("Mouse X");
    // Within one turn, so that no drag, however wild, makes the rotation NaN.
    const float degrees = -(in * rotSpeed);
    if (!std::isfinite(degrees)) return;
    // About the world vertical through its own position: the position stays.
    dw::SceneObject* o = object();
    o->setRotation(dw::Quat::angleAxis(std::remainder(degrees, 360.0f), dw::Vec3::up()) * o->rotation());
}

}  // namespace dw::game
