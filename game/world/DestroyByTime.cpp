#include "game/world/DestroyByTime.h"

void DestroyByTime::describe(dw::ScriptInfo<DestroyByTime>& s) { s.field("lifetime", &DestroyByTime::lifetime); }
DW_REGISTER(DestroyByTime);

void DestroyByTime::update() {
    lifetime -= deltaTime();
    if (lifetime <= 0) Component::destroy(object());
}
