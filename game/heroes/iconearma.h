#pragma once
// Publishes which of the hero's three weapon models the kit shows as "slot"
// (0 none, 1 melee, 2 pistol, 3 large gun) for the HUD slot markers.
#include "engine/core/engine.h"

namespace dw::game {

class iconearma : public dw::Script {
    DW_COMPONENT(iconearma)
public:
    dw::ObjRef pistola, armagrande, MELEE;
    void update() override;
    static void describe(dw::ScriptInfo<iconearma>& s);
};

}  // namespace dw::game
