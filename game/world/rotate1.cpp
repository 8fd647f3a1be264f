#include "game/world/rotate1.h"

#include "engine/services/services.h"

namespace dw::game {

void rotate1::describe(dw::ScriptInfo<rotate1>&) {}
DW_REGISTER(rotate1);

void rotate1::onDrag() {
    float in = input().getAxis("Mouse X");
    // About the world vertical through its own position: the position stays.
    dw::SceneObject* o = object();
    o->setRotation(dw::Quat::angleAxis(-(in * rotSpeed), dw::Vec3::up()) * o->rotation());
}

}  // namespace dw::game
