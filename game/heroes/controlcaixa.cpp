#include "game/heroes/controlcaixa.h"

#include "game/state/keys.h"

void controlcaixa::describe(dw::ScriptInfo<controlcaixa>& s) {
    s.field("suportehero", &controlcaixa::suportehero);
    s.field("area", &controlcaixa::area);
    s.field("h1", &controlcaixa::h1);
    s.field("h2", &controlcaixa::h2);
    s.field("h3", &controlcaixa::h3);
    s.field("h4", &controlcaixa::h4);
    s.field("h5", &controlcaixa::h5);
    s.field("h6", &controlcaixa::h6);
    s.field("h7", &controlcaixa::h7);
    s.field("reload0", &controlcaixa::reload0);
    s.field("reload1", &controlcaixa::reload1);
    s.method("ataque0", &controlcaixa::ataque0);
    s.method("ataque1", &controlcaixa::ataque1);
    s.method("ataque2", &controlcaixa::ataque2);
}
DW_REGISTER(controlcaixa);

void controlcaixa::update() {
    area = store().get(dw::keys::area);
    suportehero = store().get(dw::keys::suportehero(area));
    const dw::ObjRef* all[7] = {&h1, &h2, &h3, &h4, &h5, &h6, &h7};
    for (int n = 1; n <= 7; ++n)
        if (dw::SceneObject* o = all[n - 1]->get()) o->setActive(suportehero == n);
}

void controlcaixa::choose(int n) {
    // The area is the copy of the last frame, as the box showed it.
    store().set(dw::keys::ataque(area), n);
    dw::AudioSource* sound = n == 0 ? reload0.get() : reload1.get();
    if (sound) sound->play();
}

void controlcaixa::ataque0() { choose(0); }
void controlcaixa::ataque1() { choose(1); }
void controlcaixa::ataque2() { choose(2); }
