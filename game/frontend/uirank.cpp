#include "game/frontend/uirank.h"

#include "engine/data/store.h"
#include "game/state/keys.h"

namespace dw::game {

void uirank::update() {
    name1 = store().get(keys::nomeglobal(lugar));
    score1 = store().get(keys::scoreglobal(lugar));
    if (Text* t = nametx.get()) t->text = name1;
    if (Text* t = scoretx.get()) t->text = score1;
}

void uirank::describe(ScriptInfo<uirank>& s) {
    DW_FIELDS(s, lugar, name1, score1, nametx, scoretx);
}
DW_REGISTER(uirank);

}  // namespace dw::game
