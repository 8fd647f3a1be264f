#pragma once
// Removes its object once its lifetime (game time) has run out.
#include "engine/core/engine.h"

namespace dw::game {

class DestroyByTime : public dw::Script {
    DW_COMPONENT(DestroyByTime)
public:
    float lifetime = 1.0f;  // seconds left
    void update() override;
    static void describe(dw::ScriptInfo<DestroyByTime>& s);
};

}  // namespace dw::game
