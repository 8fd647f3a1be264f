#include "game/match/KitHealth.h"

#include "engine/core/physics.h"

namespace dw::game {

void KitHealth::describe(dw::ScriptInfo<KitHealth>& s) {
    s.inherit<dw::kit::Health>();
    DW_FIELDS(s, tipo, cura, pode);
}
DW_REGISTER(KitHealth);

void KitHealth::onTriggerEnter(dw::Collider& other) {
    // A dead character takes no healing: its bar would fill while it stays dead.
    if (tipo != 1 || !isAlive()) return;
    if (other.tag() == "saude" && pode == 0) {
        // Not clamped here: the regeneration step clamps it while alive.
        health += 200.0f;
        if (cura) cura->setActive(true);
        startRoutine(desliga());
        pode = 1;
    }
}

dw::Routine KitHealth::desliga() {
    co_await dw::wait(3.0f);
    if (cura) cura->setActive(false);
    pode = 0;
}

}  // namespace dw::game
