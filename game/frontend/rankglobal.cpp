#include "game/frontend/rankglobal.h"

#include "engine/data/store.h"
#include "game/state/keys.h"

namespace dw::game {

void rankglobal::update() { extra = store().get(keys::extra(lugar)); }

void rankglobal::describe(ScriptInfo<rankglobal>& s) {
    DW_FIELDS(s, lugar, extra);
}
DW_REGISTER(rankglobal);

}  // namespace dw::game
