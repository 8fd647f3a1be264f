#include "game/heroes/HealPulse.h"

void HealPulse::describe(dw::ScriptInfo<HealPulse>& s) { s.field("lifetime", &HealPulse::lifetime); }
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
