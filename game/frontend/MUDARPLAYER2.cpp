#include "game/frontend/MUDARPLAYER2.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

void MUDARPLAYER2::describe(dw::ScriptInfo<MUDARPLAYER2>& s) {
    s.inherit<AppearanceParts>();
    DW_METHODS(s, chamar1, chamar2);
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

}  // namespace dw::game
