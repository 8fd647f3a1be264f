#include "game/match/KitActor.h"

#include "engine/services/services.h"

namespace dw::game {

void KitActor::describe(dw::ScriptInfo<KitActor>& s) {
    s.inherit<dw::kit::Actor>();
    DW_FIELDS(s, modo);
}
DW_REGISTER(KitActor);

void KitActor::awake() {
    if (modo == 0) side = random().range(0, 98);
    else if (modo == 1) side = 1000;
    Actor::awake();
}

}  // namespace dw::game
