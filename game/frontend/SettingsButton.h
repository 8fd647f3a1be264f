#pragma once
// Opens the window's settings screen from a scene's button (the main menu's).
// Without a window there is no such screen and the press does nothing.
#include "engine/core/engine.h"

namespace dw::game {

class SettingsButton : public dw::Script {
    DW_COMPONENT(SettingsButton)
public:
    void open();
    int opened = 0;  // presses that reached a settings screen
    static void describe(dw::ScriptInfo<SettingsButton>& s);
};

}  // namespace dw::game
