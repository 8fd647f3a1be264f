#pragma once
// Switches an effect object off when a support hero walks into its trigger.
#include "engine/engine.h"

class colisorcura : public dw::Script {
public:
    dw::ObjRef cura1;
    void onTriggerEnter(dw::Collider& other) override;
    static void describe(dw::ScriptInfo<colisorcura>& s);
};
DW_COMPONENT(colisorcura)
