#pragma once
// Shows the hero chosen for one area, once, at creation: the list's objects
// start inactive and the one at the area's hero number is switched on.
#include <vector>

#include "engine/core/engine.h"

namespace dw::game {

class heroes : public dw::Script {
    DW_COMPONENT(heroes)
public:
    int area = 0;                     // 0..2
    int suportehero = 0;              // copy of "suportehero" + area
    std::vector<dw::ObjRef> suporte;  // by hero number; entry 0 = no hero
    void awake() override;
    static void describe(dw::ScriptInfo<heroes>& s);
};

}  // namespace dw::game
