/*
 * Reads a store key once at start, so later changes don't reach the label.
 */
#include "game/demo/DemoShowKey.h"

namespace dw::game {

void DemoShowKey::describe(ScriptInfo<DemoShowKey>& s) { DW_FIELDS(s, label, key); }
DW_REGISTER(DemoShowKey);

void DemoShowKey::start() { setText(label, "Visits: " + std::to_string(store().getInt(key))); }

}  // namespace dw::game
