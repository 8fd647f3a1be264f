#include "game/match/KitNameLabel.h"

#include <string>

#include "engine/services/services.h"
#include "engine/data/store.h"
#include "game/state/keys.h"

namespace dw::game {

void KitNameLabel::describe(dw::ScriptInfo<KitNameLabel>& s) {
    s.inherit<dw::kit::NameLabel>();
    DW_FIELDS(s, user, modo);
}
DW_REGISTER(KitNameLabel);

void KitNameLabel::awake() { modo = store().get(dw::keys::modo); }

void KitNameLabel::start() {
    if (modo == 0) {
        user = random().range(101, 998);
        displayName = "User" + std::to_string(user);
    } else if (modo == 1) {
        user = random().range(101, 998);
        displayName = "Zombie" + std::to_string(user);
    }
}

}  // namespace dw::game
