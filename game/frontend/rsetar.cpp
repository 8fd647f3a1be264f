#include "game/frontend/rsetar.h"

#include "game/state/keys.h"

namespace dw::game {

void rsetar::describe(dw::ScriptInfo<rsetar>& s) {
    DW_FIELDS(s, tutorial);
}
DW_REGISTER(rsetar);

void rsetar::start() {
    auto& st = store();
    tutorial = st.get(dw::keys::tutorial);
    if (tutorial != 0) return;
    st.set(dw::keys::level, 1);
    st.set(dw::keys::hero, 1);
    st.set(dw::keys::block(1), 2);
    st.set(dw::keys::block(2), 2);
    st.set(dw::keys::block(3), 2);
}

}  // namespace dw::game
