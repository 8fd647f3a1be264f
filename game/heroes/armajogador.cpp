#include "game/heroes/armajogador.h"

#include "game/state/keys.h"

void armajogador::describe(dw::ScriptInfo<armajogador>& s) {
    s.field("area", &armajogador::area);
    s.field("ataque", &armajogador::ataque);
    s.field("arma1", &armajogador::arma1);
    s.field("arma2", &armajogador::arma2);
    s.field("arma3", &armajogador::arma3);
}
DW_REGISTER(armajogador);

void armajogador::update() {
    ataque = store().get(dw::keys::ataque(area));
    if (arma1) arma1->setActive(ataque == 0);
    if (arma2) arma2->setActive(ataque == 1);
    if (arma3) arma3->setActive(ataque == 2);
}
