#pragma once
// Shows a store key in a label at start (the second scene proves the hand-off).
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace dw::game {

class DemoShowKey : public Script {
    DW_COMPONENT(DemoShowKey)
public:
    Ref<Text> label;
    std::string key = "demo_visits";
    void start() override;
    static void describe(ScriptInfo<DemoShowKey>& s);
};

}  // namespace dw::game
