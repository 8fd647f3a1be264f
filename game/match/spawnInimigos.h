#pragma once
// A placeholder script kept on opponent spawn objects of older scenes; it does nothing.
#include "engine/engine.h"

class spawnInimigos : public dw::Script {
public:
    static void describe(dw::ScriptInfo<spawnInimigos>& s);
};
DW_COMPONENT(spawnInimigos)
