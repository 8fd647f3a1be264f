#include "game/heroes/heroes.h"

#include "game/state/keys.h"

void heroes::describe(dw::ScriptInfo<heroes>& s) {
    s.field("area", &heroes::area);
    s.field("suportehero", &heroes::suportehero);
    s.field("suporte", &heroes::suporte);
}
DW_REGISTER(heroes);

void heroes::awake() {
    suportehero = store().get(dw::keys::suportehero(area));
    if (suportehero >= 0 && static_cast<size_t>(suportehero) < suporte.size())
        if (dw::SceneObject* o = suporte[static_cast<size_t>(suportehero)].get()) o->setActive(true);
}
