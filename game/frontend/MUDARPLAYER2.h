#pragma once
// The appearance chooser: shows the look every frame, so a press shows at once
// (also one made by another script), and carries the two battle start buttons.
#include "game/frontend/AppearanceParts.h"

namespace dw::game {

class MUDARPLAYER2 : public AppearanceParts {
    DW_COMPONENT(MUDARPLAYER2)
public:
    void update() override;
    void chamar1();
    void chamar2();
    static void describe(dw::ScriptInfo<MUDARPLAYER2>& s);
};

}  // namespace dw::game
