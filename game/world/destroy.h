#pragma once
// Removes its object 10 s of game time after creation.
#include "engine/core/engine.h"

namespace dw::game {

class destroy : public dw::Script {
    DW_COMPONENT(destroy)
public:
    void awake() override;
    static void describe(dw::ScriptInfo<destroy>& s);
};

}  // namespace dw::game
