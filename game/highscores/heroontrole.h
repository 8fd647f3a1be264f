#pragma once
// Shows the hero of one row of the global score table (h0..h25 by hero number).
#include "engine/core/engine.h"

namespace dw::game {

class heroontrole : public dw::Script {
    DW_COMPONENT(heroontrole)
public:
    int tipo = 0;   // acts only when 3
    int hero = 0;   // copy of lugar + "extra"
    int lugar = 0;  // the row number used in the key
    dw::ObjRef h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16, h17, h18,
        h19, h20, h21, h22, h23, h24, h25;
    void update() override;
    static void describe(dw::ScriptInfo<heroontrole>& s);
};

}  // namespace dw::game
