#include "game/frontend/uirank.h"

#include "engine/store.h"
#include "game/state/keys.h"

namespace dw {

void uirank::update() {
    name1 = store().get(keys::nomeglobal(lugar));
    score1 = store().get(keys::scoreglobal(lugar));
    if (Text* t = nametx.get()) t->text = name1;
    if (Text* t = scoretx.get()) t->text = score1;
}

void uirank::describe(ScriptInfo<uirank>& s) {
    s.field("lugar", &uirank::lugar);
    s.field("name1", &uirank::name1);
    s.field("score1", &uirank::score1);
    s.field("nametx", &uirank::nametx);
    s.field("scoretx", &uirank::scoretx);
}
DW_REGISTER(uirank);

}  // namespace dw
