#include "game/heroes/ChosenWeapon.h"

#include "game/state/keys.h"
#include "kit/weapons.h"

namespace dw::game {

void ChosenWeapon::describe(dw::ScriptInfo<ChosenWeapon>& s) {
    DW_FIELDS(s, area);
}
DW_REGISTER(ChosenWeapon);

void ChosenWeapon::start() {
    auto* arsenal = object()->getComponent<dw::kit::Arsenal>();
    if (!arsenal) return;
    // The arsenal's weapons are the choices in order; a choice it has no weapon for keeps its own.
    const int choice = store().get(dw::keys::ataque(area));
    if (choice >= 0 && choice < static_cast<int>(arsenal->weapons.size())) arsenal->equip(choice);
}

}  // namespace dw::game
