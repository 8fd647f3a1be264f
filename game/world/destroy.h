#pragma once
// Removes its object 10 s of game time after creation.
#include "engine/engine.h"

class destroy : public dw::Script {
public:
    void awake() override;
    static void describe(dw::ScriptInfo<destroy>& s);
};
DW_COMPONENT(destroy)
