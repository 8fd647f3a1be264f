#pragma once
// A hero goes into a match holding the weapon chosen for its area on the team
// screen ("ataque" + area: 0 melee, 1 pistol, 2 large gun), so that the hand,
// the HUD's weapon slot and the choice agree from the first frame.
#include "engine/core/engine.h"

namespace dw::game {

class ChosenWeapon : public dw::Script {
    DW_COMPONENT(ChosenWeapon)
public:
    int area = 0;  // whose choice it follows
    void start() override;
    static void describe(dw::ScriptInfo<ChosenWeapon>& s);
};

}  // namespace dw::game
