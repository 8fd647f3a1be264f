/*
 * Uses the hero number stored for its area as an index into suporte on awake, and switches that
 * one object on.
 */
#include "game/heroes/heroes.h"

#include "game/state/keys.h"

namespace dw::game {

void heroes::describe(dw::ScriptInfo<heroes>& s) {
    DW_FIELDS(s, area, suportehero, suporte);
}
DW_REGISTER(heroes);

void heroes::awake() {
    suportehero = store().get(dw::keys::suportehero(area));
    // A stored number beyond the list is ignored instead of indexing past its end.
    if (suportehero >= 0 && static_cast<size_t>(suportehero) < suporte.size())
        if (dw::SceneObject* o = suporte[static_cast<size_t>(suportehero)].get()) o->setActive(true);
}

}  // namespace dw::game
