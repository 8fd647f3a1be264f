#pragma once
// Switches an object on and off every `interval` seconds.
#include "engine/engine.h"

namespace dw::game {

class DemoBlinker : public Script {
    DW_COMPONENT(DemoBlinker)
public:
    ObjRef target;
    float interval = 2.0f;
    int toggles = 0;
    void start() override;
    static void describe(ScriptInfo<DemoBlinker>& s);
private:
    Routine blink();
};

}  // namespace dw::game
