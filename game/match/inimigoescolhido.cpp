/*
 * Draws one index at start, turns on the body and the mask at that index, and then copies the
 * alive count every frame.
 */
#include "game/match/inimigoescolhido.h"

#include "game/state/keys.h"

namespace dw::game {

void inimigoescolhido::describe(dw::ScriptInfo<inimigoescolhido>& s) {
    DW_FIELDS(s, inimigo, mascaras, escolha, escolha2, quantd2, totalalive, quantd);
}
DW_REGISTER(inimigoescolhido);

namespace {
// An index outside the list or an empty entry shows nothing, so the mask list may be shorter than
// the bodies.
void showAt(const std::vector<dw::ObjRef>& list, int i) {
    if (i >= 0 && i < static_cast<int>(list.size()))
        if (auto* o = list[static_cast<size_t>(i)].get()) o->setActive(true);
}
}  // namespace

void inimigoescolhido::start() {
    escolha = random().range(0, quantd - 1);
    escolha2 = random().range(0, quantd2 - 1);
    showAt(inimigo, escolha);
    showAt(mascaras, escolha);
}

void inimigoescolhido::update() { totalalive = store().get(dw::keys::totalalive); }

}  // namespace dw::game
