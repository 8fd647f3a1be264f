/*
 * Reads the hero number stored for one area and keeps just the matching figure active among the
 * seven.
 */
#include "game/heroes/areasuporte.h"

#include "game/state/keys.h"

namespace dw::game {

void areasuporte::describe(dw::ScriptInfo<areasuporte>& s) {
    DW_FIELDS(s, area, suportehero, suporte1, suporte2, suporte3, suporte4, suporte5, suporte6, suporte7);
}
DW_REGISTER(areasuporte);

void areasuporte::awake() { suportehero = store().get(dw::keys::suportehero(area)); }

void areasuporte::update() {
    suportehero = store().get(dw::keys::suportehero(area));
    const dw::ObjRef* all[7] = {&suporte1, &suporte2, &suporte3, &suporte4, &suporte5, &suporte6, &suporte7};
    // Hero numbers start at 1 and the array at 0, so hero 3 is all[2]; 0 or a number above 7 hides
    // every figure that is set.
    for (int n = 1; n <= 7; ++n)
        if (dw::SceneObject* o = all[n - 1]->get()) o->setActive(suportehero == n);
}

}  // namespace dw::game
