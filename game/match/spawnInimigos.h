#pragma once
// A placeholder script kept on opponent spawn objects of older scenes; it does nothing.
#include "engine/core/engine.h"

namespace dw::game {

class spawnInimigos : public dw::Script {
    DW_COMPONENT(spawnInimigos)
public:
    static void describe(dw::ScriptInfo<spawnInimigos>& s);
};

}  // namespace dw::game
