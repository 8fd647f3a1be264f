/*
 * Schedules its object's removal once, at creation, with no per-frame countdown.
 */
#include "game/world/destroy.h"

namespace dw::game {

void destroy::describe(dw::ScriptInfo<destroy>&) {}
DW_REGISTER(destroy);

void destroy::awake() { Component::destroy(object(), 10.0f); }

}  // namespace dw::game
