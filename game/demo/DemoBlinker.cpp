/*
 * Runs an endless routine from start that waits interval, flips the target's active flag and
 * counts the flip, skipping both without a target.
 */
#include "game/demo/DemoBlinker.h"

namespace dw::game {

void DemoBlinker::describe(ScriptInfo<DemoBlinker>& s) { DW_FIELDS(s, target, interval, toggles); }
DW_REGISTER(DemoBlinker);

void DemoBlinker::start() { startRoutine(blink()); }

Routine DemoBlinker::blink() {
    while (true) {
        co_await wait(interval);
        if (SceneObject* t = target.get()) {
            t->setActive(!t->activeSelf());
            ++toggles;
        }
    }
}

}  // namespace dw::game
