/*
 * Applies the saved look through the inherited showLook, once on awake.
 */
#include "game/frontend/MUDARPLAYER.h"

namespace dw::game {

void MUDARPLAYER::describe(dw::ScriptInfo<MUDARPLAYER>& s) { s.inherit<AppearanceParts>(); }
DW_REGISTER(MUDARPLAYER);

void MUDARPLAYER::awake() { showLook(); }

}  // namespace dw::game
