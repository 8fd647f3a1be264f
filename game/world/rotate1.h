#pragma once
// Turns its object about the vertical axis while the pointer drags it.
#include "engine/core/engine.h"

namespace dw::game {

class rotate1 : public dw::Script {
    DW_COMPONENT(rotate1)
public:
    void onDrag() override;
    static void describe(dw::ScriptInfo<rotate1>& s);
private:
    float rotSpeed = 20.0f;  // degrees per unit of horizontal drag
};

}  // namespace dw::game
