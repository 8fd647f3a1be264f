#pragma once
// A figure that wears the saved look: applied once, when the figure is created.
#include "game/frontend/AppearanceParts.h"

namespace dw::game {

class MUDARPLAYER : public AppearanceParts {
    DW_COMPONENT(MUDARPLAYER)
public:
    void awake() override;
    static void describe(dw::ScriptInfo<MUDARPLAYER>& s);
};

}  // namespace dw::game
