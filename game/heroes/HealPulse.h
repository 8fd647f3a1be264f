#pragma once
// On a hero's heal object: switches the object off a moment after it has been
// switched on, so the next potion switches it on again and the healing
// contact begins anew (a contact only counts when it begins).
#include "engine/core/engine.h"

namespace dw::game {

class HealPulse : public dw::Script {
    DW_COMPONENT(HealPulse)
public:
    float lifetime = 0.5f;  // seconds of game time the heal object stays on
    void update() override;
    static void describe(dw::ScriptInfo<HealPulse>& s);
private:
    float shownFor_ = 0;
    long long lastFrame_ = -2;
};

}  // namespace dw::game
