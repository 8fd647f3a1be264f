#pragma once
// The flight timer of the flight scene: resets the battle keys and, 5 s after
// the scene starts, loads the battle match that "modo" asks for.
#include "engine/core/engine.h"

namespace dw::game {

class rstar1 : public dw::Script {
    DW_COMPONENT(rstar1)
public:
    int modo = 0;  // copy of "modo", refreshed each frame

    void start() override;
    void update() override;
    static void describe(dw::ScriptInfo<rstar1>& s);

private:
    dw::Routine show1();
};

}  // namespace dw::game
