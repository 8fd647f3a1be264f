#include "game/match/inimigoescolhido.h"

#include "game/state/keys.h"

void inimigoescolhido::describe(dw::ScriptInfo<inimigoescolhido>& s) {
    s.field("inimigo", &inimigoescolhido::inimigo);
    s.field("mascaras", &inimigoescolhido::mascaras);
    s.field("escolha", &inimigoescolhido::escolha);
    s.field("escolha2", &inimigoescolhido::escolha2);
    s.field("quantd2", &inimigoescolhido::quantd2);
    s.field("totalalive", &inimigoescolhido::totalalive);
    s.field("quantd", &inimigoescolhido::quantd);
}
DW_REGISTER(inimigoescolhido);

namespace {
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
