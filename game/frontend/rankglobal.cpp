#include "game/frontend/rankglobal.h"

#include "engine/store.h"
#include "game/state/keys.h"

namespace dw {

void rankglobal::update() { extra = store().get(keys::extra(lugar)); }

void rankglobal::describe(ScriptInfo<rankglobal>& s) {
    s.field("lugar", &rankglobal::lugar);
    s.field("extra", &rankglobal::extra);
}
DW_REGISTER(rankglobal);

}  // namespace dw
