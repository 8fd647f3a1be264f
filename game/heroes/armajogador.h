#pragma once
// Shows the weapon model that matches the stored weapon choice of one area.
#include "engine/core/engine.h"

namespace dw::game {

class armajogador : public dw::Script {
    DW_COMPONENT(armajogador)
public:
    int area = 0;    // whose choice it follows
    int ataque = 0;  // copy of "ataque" + area
    dw::ObjRef arma1, arma2, arma3;  // models for choices 0, 1, 2
    void update() override;
    static void describe(dw::ScriptInfo<armajogador>& s);
};

}  // namespace dw::game
