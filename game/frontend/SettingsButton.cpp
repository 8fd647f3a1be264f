#include "game/frontend/SettingsButton.h"

#include "engine/services/app_screens.h"

namespace dw::game {

void SettingsButton::describe(dw::ScriptInfo<SettingsButton>& s) { DW_METHODS(s, open); }
DW_REGISTER(SettingsButton);

void SettingsButton::open() {
    if (dw::AppScreens* screens = dw::AppScreens::of(engine())) {
        screens->openSettings();
        ++opened;
    }
}

}  // namespace dw::game
