#include "game/frontend/intro.h"

#include "apps/host/configuration.h"

namespace dw::game {

void intro::describe(dw::ScriptInfo<intro>& s) {
    DW_FIELDS(s, cena);
    DW_METHODS(s, chamarjogo, chamarsite);
}
DW_REGISTER(intro);

void intro::chamarjogo() { loadScene(cena); }

void intro::chamarsite() {
    namespace ss = dw::scoresettings;
    engine().browser().open(engine().setting(ss::kStorePageUrl, ss::kDefaultStorePageUrl));
}

}  // namespace dw::game
