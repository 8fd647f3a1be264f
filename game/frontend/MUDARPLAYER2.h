#pragma once
// The appearance chooser: shows the look every frame, so a press shows at once
// (also one made by another script), and carries the two battle start buttons.
#include "game/frontend/appearance_parts.h"

class MUDARPLAYER2 : public AppearanceParts {
public:
    void update() override;
    void chamar1();
    void chamar2();
    static void describe(dw::ScriptInfo<MUDARPLAYER2>& s);
};
DW_COMPONENT(MUDARPLAYER2)
