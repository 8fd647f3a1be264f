#include "game/match/rsetar.h"

#include "game/state/keys.h"

void rsetar::describe(dw::ScriptInfo<rsetar>& s) { s.field("tutorial", &rsetar::tutorial); }
DW_REGISTER(rsetar);

void rsetar::start() {
    auto& st = store();
    tutorial = st.getInt(dw::keys::tutorial);
    if (tutorial != 0) return;
    st.setInt(dw::keys::level, 1);
    st.setInt(dw::keys::hero, 1);
    st.setInt(dw::keys::block(1), 2);
    st.setInt(dw::keys::block(2), 2);
    st.setInt(dw::keys::block(3), 2);
}
