#pragma once
// The game's health: the player's character is healed by 200 on contact with a
// trigger tagged "saude", at most once per 3 seconds.
#include "engine/core/routine.h"
#include "kit/health.h"

namespace dw::game {

class KitHealth : public dw::kit::Health {
    DW_COMPONENT(KitHealth)
public:
    int tipo = 0;      // 1 = the player's health, accepts healing contacts
    dw::ObjRef cura;   // healing effect, shown for 3 s
    int pode = 0;      // 1 while a healing contact is in progress
    static void describe(dw::ScriptInfo<KitHealth>& s);

    void onTriggerEnter(dw::Collider& other) override;
    dw::Routine desliga();
};

}  // namespace dw::game
