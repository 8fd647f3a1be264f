#include "game/frontend/intro.h"

#include "game/highscores/score_settings.h"

void intro::describe(dw::ScriptInfo<intro>& s) {
    s.field("cena", &intro::cena);
    s.method("chamarjogo", &intro::chamarjogo);
    s.method("chamarsite", &intro::chamarsite);
}
DW_REGISTER(intro);

void intro::chamarjogo() { loadScene(cena); }

void intro::chamarsite() {
    namespace ss = dw::scoresettings;
    engine().browser().open(engine().setting(ss::kStorePageUrl, ss::kDefaultStorePageUrl));
}
