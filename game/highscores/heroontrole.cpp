#include "game/highscores/heroontrole.h"

#include "game/state/keys.h"

namespace dw::game {

void heroontrole::describe(dw::ScriptInfo<heroontrole>& s) {
    DW_FIELDS(s, tipo, hero, lugar);
    dw::ObjRef heroontrole::*all[26] = {&heroontrole::h0, &heroontrole::h1, &heroontrole::h2, &heroontrole::h3,
        &heroontrole::h4, &heroontrole::h5, &heroontrole::h6, &heroontrole::h7, &heroontrole::h8,
        &heroontrole::h9, &heroontrole::h10, &heroontrole::h11, &heroontrole::h12, &heroontrole::h13,
        &heroontrole::h14, &heroontrole::h15, &heroontrole::h16, &heroontrole::h17, &heroontrole::h18,
        &heroontrole::h19, &heroontrole::h20, &heroontrole::h21, &heroontrole::h22, &heroontrole::h23,
        &heroontrole::h24, &heroontrole::h25};
    for (int i = 0; i < 26; ++i) s.field("h" + std::to_string(i), all[i]);
}
DW_REGISTER(heroontrole);

void heroontrole::update() {
    if (tipo != 3) return;
    hero = store().get(dw::keys::extra(lugar));
    const dw::ObjRef* all[26] = {&h0, &h1, &h2, &h3, &h4, &h5, &h6, &h7, &h8, &h9, &h10, &h11, &h12,
                                 &h13, &h14, &h15, &h16, &h17, &h18, &h19, &h20, &h21, &h22, &h23, &h24, &h25};
    for (int i = 0; i < 26; ++i)
        if (dw::SceneObject* o = all[i]->get()) o->setActive(hero == i);
}

}  // namespace dw::game
