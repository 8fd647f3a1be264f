#include "game/frontend/introok.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

void introok::describe(dw::ScriptInfo<introok>& s) {
    DW_FIELDS(s, name1, nomet, tela1, tela2, nomeinput, vazio);
    DW_METHODS(s, salvar, sair);
}
DW_REGISTER(introok);

void introok::showPanels() {
    bool known = !name1.empty();
    if (auto* t = tela1.get()) t->setActive(!known);
    if (auto* t = tela2.get()) t->setActive(known);
}

void introok::awake() {
    name1 = store().get(dw::keys::nomeuser);
    showPanels();
}

void introok::update() {
    name1 = store().get(dw::keys::nomeuser);
    if (auto* t = nomet.get()) t->text = name1;
}

// The name is stored exactly as typed: any text, blanks included, is a name.
void introok::salvar() {
    std::string typed = nomeinput ? nomeinput->text : std::string();
    // An empty name is no name: the entry stays, and says so.
    if (auto* v = vazio.get()) v->setActive(typed.empty());
    store().set(dw::keys::nomeuser, typed);
    name1 = store().get(dw::keys::nomeuser);
    showPanels();
}

void introok::sair() { loadScene(dw::scenes::loadmenu2); }

}  // namespace dw::game
