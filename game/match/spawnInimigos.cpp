#include "game/match/spawnInimigos.h"

void spawnInimigos::describe(dw::ScriptInfo<spawnInimigos>&) {}
DW_REGISTER(spawnInimigos);
