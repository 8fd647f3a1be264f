#include "game/match/KitActor.h"

#include "engine/services.h"

void KitActor::describe(dw::ScriptInfo<KitActor>& s) {
    s.inherit<dw::kit::Actor>();
    s.field("modo", &KitActor::modo);
}
DW_REGISTER(KitActor);

void KitActor::awake() {
    if (modo == 0) side = random().range(0, 98);
    else if (modo == 1) side = 1000;
    Actor::awake();
}
