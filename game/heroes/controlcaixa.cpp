/*
 * Copies the selected area each frame, then that area's hero, and shows the matching figure. The
 * three buttons go through choose, which writes the weapon number under the area's key and plays a
 * sound.
 */
#include "game/heroes/controlcaixa.h"

#include "game/state/keys.h"

namespace dw::game {

void controlcaixa::describe(dw::ScriptInfo<controlcaixa>& s) {
    DW_FIELDS(s, suportehero, area, h1, h2, h3, h4, h5, h6, h7, reload0, reload1);
    DW_METHODS(s, ataque0, ataque1, ataque2);
}
DW_REGISTER(controlcaixa);

void controlcaixa::update() {
    area = store().get(dw::keys::area);
    // Must follow the read of area, since the key is built from it.
    suportehero = store().get(dw::keys::suportehero(area));
    const dw::ObjRef* all[7] = {&h1, &h2, &h3, &h4, &h5, &h6, &h7};
    for (int n = 1; n <= 7; ++n)
        if (dw::SceneObject* o = all[n - 1]->get()) o->setActive(suportehero == n);
}

void controlcaixa::choose(int n) {
    // The area is the copy of the last frame, as the box showed it.
    store().set(dw::keys::ataque(area), n);
    // Choice 0 has its own sound; 1 and 2 share reload1.
    dw::AudioSource* sound = n == 0 ? reload0.get() : reload1.get();
    if (sound) sound->play();
}

void controlcaixa::ataque0() { choose(0); }
void controlcaixa::ataque1() { choose(1); }
void controlcaixa::ataque2() { choose(2); }

}  // namespace dw::game
