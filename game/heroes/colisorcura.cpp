#include "game/heroes/colisorcura.h"

#include "engine/core/physics.h"

namespace dw::game {

void colisorcura::describe(dw::ScriptInfo<colisorcura>& s) {
    DW_FIELDS(s, cura1);
}
DW_REGISTER(colisorcura);

void colisorcura::onTriggerEnter(dw::Collider& other) {
    if (other.tag() == "suport" && cura1) cura1->setActive(false);
}

}  // namespace dw::game
