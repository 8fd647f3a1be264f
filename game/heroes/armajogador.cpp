/*
 * Follows the weapon choice the store holds for one area and switches the three models to match; a
 * value outside 0..2 hides them all.
 */
#include "game/heroes/armajogador.h"

#include "game/state/keys.h"

namespace dw::game {

void armajogador::describe(dw::ScriptInfo<armajogador>& s) {
    DW_FIELDS(s, area, ataque, arma1, arma2, arma3);
}
DW_REGISTER(armajogador);

void armajogador::update() {
    ataque = store().get(dw::keys::ataque(area));
    if (arma1) arma1->setActive(ataque == 0);
    if (arma2) arma2->setActive(ataque == 1);
    if (arma3) arma3->setActive(ataque == 2);
}

}  // namespace dw::game
