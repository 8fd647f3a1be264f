/*
 * Reads the player's hero number on awake and activates the entry at that index; a number outside
 * the list or an unset entry activates nothing.
 */
#include "game/heroes/controleui.h"

#include "game/state/keys.h"

namespace dw::game {

void controleui::describe(dw::ScriptInfo<controleui>& s) {
    DW_FIELDS(s, hero, ui1);
}
DW_REGISTER(controleui);

void controleui::awake() {
    hero = store().get(dw::keys::hero);
    if (hero >= 0 && static_cast<size_t>(hero) < ui1.size())
        if (dw::SceneObject* o = ui1[static_cast<size_t>(hero)].get()) o->setActive(true);
}

}  // namespace dw::game
