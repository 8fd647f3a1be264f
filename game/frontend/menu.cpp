#include "game/frontend/menu.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

void menu::describe(dw::ScriptInfo<menu>& s) {
    DW_METHODS(s, chamar1, chamar2);
}
DW_REGISTER(menu);

void menu::awake() {
    engine().setTimeScale(1.0f);
    input().cursorLocked = false;
    input().cursorVisible = true;
}

// The load is requested first; the key written after it still reaches the flight scene.
void menu::chamar1() {
    loadScene(dw::scenes::voo);
    store().set(dw::keys::modo, 0);
}

void menu::chamar2() {
    loadScene(dw::scenes::voo);
    store().set(dw::keys::modo, 1);
}

}  // namespace dw::game
