#pragma once
// A figure that wears the saved look: applied once, when the figure is created.
#include "game/frontend/appearance_parts.h"

class MUDARPLAYER : public AppearanceParts {
public:
    void awake() override;
    static void describe(dw::ScriptInfo<MUDARPLAYER>& s);
};
DW_COMPONENT(MUDARPLAYER)
