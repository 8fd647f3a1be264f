/*
 * Counts lifetime down by each frame's time and destroys the object once none is left.
 */
#include "game/world/DestroyByTime.h"

namespace dw::game {

void DestroyByTime::describe(dw::ScriptInfo<DestroyByTime>& s) {
    DW_FIELDS(s, lifetime);
}
DW_REGISTER(DestroyByTime);

void DestroyByTime::update() {
    lifetime -= deltaTime();
    if (lifetime <= 0) Component::destroy(object());
}

}  // namespace dw::game
