/*
 * Registers a component with no fields, methods or per-frame work.
 */
#include "game/match/spawnInimigos.h"

namespace dw::game {

void spawnInimigos::describe(dw::ScriptInfo<spawnInimigos>&) {}
DW_REGISTER(spawnInimigos);

}  // namespace dw::game
