#include "game/heroes/iconearma.h"

#include "game/state/keys.h"

namespace dw::game {

void iconearma::describe(dw::ScriptInfo<iconearma>& s) {
    DW_FIELDS(s, pistola, armagrande, MELEE);
}
DW_REGISTER(iconearma);

namespace {
bool shown(const dw::ObjRef& o) { return o && o->activeInHierarchy(); }
}  // namespace

void iconearma::update() {
    // Later checks win when several models are shown: melee over large gun over pistol.
    bool any = false;
    if (shown(pistola)) { store().set(dw::keys::slot, 2); any = true; }
    if (shown(armagrande)) { store().set(dw::keys::slot, 3); any = true; }
    if (shown(MELEE)) { store().set(dw::keys::slot, 1); any = true; }
    if (!any) store().set(dw::keys::slot, 0);
}

}  // namespace dw::game
