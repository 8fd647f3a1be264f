#include "game/frontend/MUDARPLAYER.h"

void MUDARPLAYER::describe(dw::ScriptInfo<MUDARPLAYER>& s) { s.inherit<AppearanceParts>(); }
DW_REGISTER(MUDARPLAYER);

void MUDARPLAYER::awake() { showLook(); }
