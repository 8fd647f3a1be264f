#pragma once
// Switches an effect object off when a support hero walks into its trigger.
#include "engine/core/engine.h"

namespace dw::game {

class colisorcura : public dw::Script {
    DW_COMPONENT(colisorcura)
public:
    dw::ObjRef cura1;
    void onTriggerEnter(dw::Collider& other) override;
    static void describe(dw::ScriptInfo<colisorcura>& s);
};

}  // namespace dw::game
