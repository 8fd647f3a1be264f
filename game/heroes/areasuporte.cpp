#include "game/heroes/areasuporte.h"

#include "game/state/keys.h"

void areasuporte::describe(dw::ScriptInfo<areasuporte>& s) {
    s.field("area", &areasuporte::area);
    s.field("suportehero", &areasuporte::suportehero);
    s.field("suporte1", &areasuporte::suporte1);
    s.field("suporte2", &areasuporte::suporte2);
    s.field("suporte3", &areasuporte::suporte3);
    s.field("suporte4", &areasuporte::suporte4);
    s.field("suporte5", &areasuporte::suporte5);
    s.field("suporte6", &areasuporte::suporte6);
    s.field("suporte7", &areasuporte::suporte7);
}
DW_REGISTER(areasuporte);

void areasuporte::awake() { suportehero = store().get(dw::keys::suportehero(area)); }

void areasuporte::update() {
    suportehero = store().get(dw::keys::suportehero(area));
    const dw::ObjRef* all[7] = {&suporte1, &suporte2, &suporte3, &suporte4, &suporte5, &suporte6, &suporte7};
    for (int n = 1; n <= 7; ++n)
        if (dw::SceneObject* o = all[n - 1]->get()) o->setActive(suportehero == n);
}
