#include "game/heroes/HealPulse.h"

namespace dw::game {

void HealPulse::describe(dw::ScriptInfo<HealPulse>& s) {
    DW_FIELDS(s, lifetime);
}
DW_REGISTER(HealPulse);

void HealPulse::update() {
    long long f = engine().frameCount();
    if (f != lastFrame_ + 1) shownFor_ = 0;  // it was off in between: a new showing
    lastFrame_ = f;
    shownFor_ += deltaTime();
    if (shownFor_ >= lifetime) {
        shownFor_ = 0;
        lastFrame_ = -2;
        object()->setActive(false);
    }
}

}  // namespace dw::game
