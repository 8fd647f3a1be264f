/*
 * Registers four small scripts with their fields and the loader's one method, then does their work
 * in start, update, a routine or a button press. The loader and the key display are linked only
 * through the store: one raises the count, the other reads it once at start, so both must hold the
 * same key name.
 */
#include "game/demo/demo.h"

namespace dw::demo {

void DemoCounter::describe(ScriptInfo<DemoCounter>& s) {
    s.field("label", &DemoCounter::label);
    s.field("frames", &DemoCounter::frames);
}
DW_REGISTER(DemoCounter);

void DemoCounter::update() {
    ++frames;
    if (label) label->text = std::to_string(frames);
}

void DemoBlinker::describe(ScriptInfo<DemoBlinker>& s) {
    s.field("target", &DemoBlinker::target);
    s.field("interval", &DemoBlinker::interval);
    s.field("toggles", &DemoBlinker::toggles);
}
DW_REGISTER(DemoBlinker);

void DemoBlinker::start() { startRoutine(blink()); }

Routine DemoBlinker::blink() {
    while (true) {
        co_await wait(interval);
        // Looked up again after each wait, as the target may have gone meanwhile; toggles counts
        // only flips really made.
        if (SceneObject* t = target.get()) {
            t->setActive(!t->activeSelf());
            ++toggles;
        }
    }
}

void DemoLoader::describe(ScriptInfo<DemoLoader>& s) {
    s.field("next", &DemoLoader::next);
    s.field("key", &DemoLoader::key);
    s.method("go", &DemoLoader::go);
}
DW_REGISTER(DemoLoader);

void DemoLoader::go() {
    // The load is requested first: the key written after it still reaches the next scene.
    loadScene(next);
    store().setInt(key, store().getInt(key) + 1);
}

void DemoShowKey::describe(ScriptInfo<DemoShowKey>& s) {
    s.field("label", &DemoShowKey::label);
    s.field("key", &DemoShowKey::key);
}
DW_REGISTER(DemoShowKey);

void DemoShowKey::start() {
    if (label) label->text = "Visits: " + std::to_string(store().getInt(key));
}

}  // namespace dw::demo
