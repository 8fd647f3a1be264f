#include "game/match/rstar1.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

void rstar1::describe(dw::ScriptInfo<rstar1>& s) {
    DW_FIELDS(s, modo);
}
DW_REGISTER(rstar1);

void rstar1::start() {
    startRoutine(show1());
    store().set(dw::keys::encerra, 0);
    store().set(dw::keys::totalalive, 18);
}

void rstar1::update() { modo = store().get(dw::keys::modo); }

// Any "modo" other than 0 or 1 leaves the player in the flight.
dw::Routine rstar1::show1() {
    co_await dw::wait(5.0f);
    if (modo == 0) loadScene(dw::scenes::gameplay);
    else if (modo == 1) loadScene(dw::scenes::gameplayzombie);
}

}  // namespace dw::game
