#include "game/frontend/SettingsButton.h"

#include "engine/app_screens.h"

void SettingsButton::describe(dw::ScriptInfo<SettingsButton>& s) { s.method("open", &SettingsButton::open); }
DW_REGISTER(SettingsButton);

void SettingsButton::open() {
    if (dw::AppScreens* screens = dw::AppScreens::of(engine())) {
        screens->openSettings();
        ++opened;
    }
}
