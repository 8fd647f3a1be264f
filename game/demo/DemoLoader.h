#pragma once
// A button's handler: counts a visit in a store key and loads the next scene.
#include <string>

#include "engine/engine.h"

namespace dw::game {

class DemoLoader : public Script {
    DW_COMPONENT(DemoLoader)
public:
    std::string next;
    std::string key = "demo_visits";
    void go();
    static void describe(ScriptInfo<DemoLoader>& s);
};

}  // namespace dw::game
