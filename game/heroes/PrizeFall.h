#pragma once
// Lets a prize that was placed in the air fall to where the player can reach it.
#include "engine/core/engine.h"

namespace dw::game {

class PrizeFall : public dw::Script {
    DW_COMPONENT(PrizeFall)
public:
    float gravity = 9.8f;     // m/s²
    float restHeight = 0.6f;  // height of the prize's centre once landed
    void update() override;
    static void describe(dw::ScriptInfo<PrizeFall>& s);
private:
    float speed_ = 0;
};

}  // namespace dw::game
