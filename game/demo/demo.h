#pragma once
// The demo scene's scripts: a frame counter in a label, a blinking object, and
// a button that writes a key and loads the next scene.
#include "engine/engine.h"
#include "engine/ui.h"

namespace dw::demo {

class DemoCounter : public Script {
public:
    Ref<Text> label;
    int frames = 0;
    void update() override;
    static void describe(ScriptInfo<DemoCounter>& s);
};

class DemoBlinker : public Script {
public:
    ObjRef target;
    float interval = 2.0f;
    int toggles = 0;
    void start() override;
    static void describe(ScriptInfo<DemoBlinker>& s);
private:
    Routine blink();
};

class DemoLoader : public Script {
public:
    std::string next;
    std::string key = "demo_visits";
    void go();
    static void describe(ScriptInfo<DemoLoader>& s);
};

// Shows a store key in a label at start (the second scene proves the hand-off).
class DemoShowKey : public Script {
public:
    Ref<Text> label;
    std::string key = "demo_visits";
    void start() override;
    static void describe(ScriptInfo<DemoShowKey>& s);
};

}  // namespace dw::demo

DW_COMPONENT_NAMED(dw::demo::DemoCounter, "DemoCounter")
DW_COMPONENT_NAMED(dw::demo::DemoBlinker, "DemoBlinker")
DW_COMPONENT_NAMED(dw::demo::DemoLoader, "DemoLoader")
DW_COMPONENT_NAMED(dw::demo::DemoShowKey, "DemoShowKey")
