#pragma once
// Shows the hero of one area, following the area's key every frame.
#include "engine/core/engine.h"

namespace dw::game {

class areasuporte : public dw::Script {
    DW_COMPONENT(areasuporte)
public:
    int area = 0;         // 0..2
    int suportehero = 0;  // copy of "suportehero" + area
    dw::ObjRef suporte1, suporte2, suporte3, suporte4, suporte5, suporte6, suporte7;
    void awake() override;
    void update() override;
    static void describe(dw::ScriptInfo<areasuporte>& s);
};

}  // namespace dw::game
