/*
 * Keeps a copy of the side at set-up, which later changes to side leave alone.
 */
#include "kit/actor.h"

namespace dw::kit {

void Actor::describe(ScriptInfo<Actor>& s) { DW_FIELDS(s, side); }
DW_REGISTER(Actor);

void Actor::awake() { setupSide_ = side; }

}  // namespace dw::kit
