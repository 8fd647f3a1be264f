#include "game/frontend/intro.h"

void intro::describe(dw::ScriptInfo<intro>& s) {
    s.field("cena", &intro::cena);
    s.method("chamarjogo", &intro::chamarjogo);
    s.method("chamarsite", &intro::chamarsite);
}
DW_REGISTER(intro);

void intro::chamarjogo() { loadScene(cena); }

void intro::chamarsite() {
    dw::Engine& e = engine();
    e.browser().open(e.setting(storeUrlSetting, e.setting(storePageUrlSetting, defaultStoreUrl)));
}
