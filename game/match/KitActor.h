#pragma once
// The game's actor: the side chosen by mode before the kit sets the actor up.
#include "kit/actor.h"

namespace dw::game {

class KitActor : public dw::kit::Actor {
    DW_COMPONENT(KitActor)
public:
    int modo = 0;
    static void describe(dw::ScriptInfo<KitActor>& s);
    void awake() override;
};

}  // namespace dw::game
