#pragma once
// The flight timer of the flight scene: resets the battle keys and, 5 s after
// the scene starts, loads the battle match that "modo" asks for.
#include "engine/engine.h"

class rstar1 : public dw::Script {
public:
    int modo = 0;  // copy of "modo", refreshed each frame

    void start() override;
    void update() override;
    static void describe(dw::ScriptInfo<rstar1>& s);

private:
    dw::Routine show1();
};
DW_COMPONENT(rstar1)
