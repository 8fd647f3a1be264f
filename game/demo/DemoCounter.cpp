/*
 * Counts update calls, not seconds, and shows the running total in a label.
 */
#include "game/demo/DemoCounter.h"

namespace dw::game {

void DemoCounter::describe(ScriptInfo<DemoCounter>& s) { DW_FIELDS(s, label, frames); }
DW_REGISTER(DemoCounter);

void DemoCounter::update() {
    ++frames;
    setText(label, std::to_string(frames));
}

}  // namespace dw::game
