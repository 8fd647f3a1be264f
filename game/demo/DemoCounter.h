#pragma once
// Counts frames into a label.
#include "engine/engine.h"
#include "engine/ui.h"

namespace dw::game {

class DemoCounter : public Script {
    DW_COMPONENT(DemoCounter)
public:
    Ref<Text> label;
    int frames = 0;
    void update() override;
    static void describe(ScriptInfo<DemoCounter>& s);
};

}  // namespace dw::game
