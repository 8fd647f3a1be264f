#pragma once
// Resets the time scale and the cursor when its scene starts, and carries the
// two battle start buttons.
#include "engine/core/engine.h"

namespace dw::game {

class menu : public dw::Script {
    DW_COMPONENT(menu)
public:
    void awake() override;
    void chamar1();
    void chamar2();
    static void describe(dw::ScriptInfo<menu>& s);
};

}  // namespace dw::game
