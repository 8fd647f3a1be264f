#pragma once
// The opponent spawn points' script: it does nothing, and no shipped scene carries
// it; kept so that a scene naming it still loads.
#include "engine/core/engine.h"

namespace dw::game {

class spawnInimigos : public dw::Script {
    DW_COMPONENT(spawnInimigos)
public:
    static void describe(dw::ScriptInfo<spawnInimigos>& s);
};

}  // namespace dw::game
