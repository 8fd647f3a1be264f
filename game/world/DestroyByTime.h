#pragma once
// Removes its object once its lifetime (game time) has run out.
#include "engine/engine.h"

class DestroyByTime : public dw::Script {
public:
    float lifetime = 1.0f;  // seconds left
    void update() override;
    static void describe(dw::ScriptInfo<DestroyByTime>& s);
};
DW_COMPONENT(DestroyByTime)
