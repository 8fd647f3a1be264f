#include "game/frontend/MUDARPLAYER2.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

void MUDARPLAYER2::describe(dw::ScriptInfo<MUDARPLAYER2>& s) {
    s.inherit<AppearanceParts>();
    s.method("chamar1", &MUDARPLAYER2::chamar1);
    s.method("chamar2", &MUDARPLAYER2::chamar2);
}
DW_REGISTER(MUDARPLAYER2);

void MUDARPLAYER2::update() { showLook(); }

// The load is requested first; the key written after it still reaches the flight scene.
void MUDARPLAYER2::chamar1() {
    loadScene(dw::scenes::voo);
    store().set(dw::keys::modo, 0);
}

void MUDARPLAYER2::chamar2() {
    loadScene(dw::scenes::voo);
    store().set(dw::keys::modo, 1);
}
