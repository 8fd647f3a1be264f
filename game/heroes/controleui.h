#pragma once
// Shows the user-interface objects of the player's hero, once, at creation.
#include <vector>

#include "engine/core/engine.h"

namespace dw::game {

class controleui : public dw::Script {
    DW_COMPONENT(controleui)
public:
    int hero = 0;                  // copy of "hero"
    std::vector<dw::ObjRef> ui1;   // by hero number; entry 0 = no hero
    void awake() override;
    static void describe(dw::ScriptInfo<controleui>& s);
};

}  // namespace dw::game
