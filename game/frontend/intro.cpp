#include "game/frontend/intro.h"


namespace dw::game {

void intro::describe(dw::ScriptInfo<intro>& s) {
    DW_FIELDS(s, cena);
    DW_METHODS(s, chamarjogo, chamarsite);
}
DW_REGISTER(intro);

void intro::chamarjogo() { loadScene(cena); }

void intro::chamarsite() {
    engine().browser().open(engine().settings().storePageUrl);
}

}  // namespace dw::game
