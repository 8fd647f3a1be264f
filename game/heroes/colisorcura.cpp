#include "game/heroes/colisorcura.h"

#include "engine/physics.h"

void colisorcura::describe(dw::ScriptInfo<colisorcura>& s) { s.field("cura1", &colisorcura::cura1); }
DW_REGISTER(colisorcura);

void colisorcura::onTriggerEnter(dw::Collider& other) {
    if (other.tag() == "suport" && cura1) cura1->setActive(false);
}
