#include "game/frontend/PanelSwitch.h"

void PanelSwitch::describe(dw::ScriptInfo<PanelSwitch>& s) {
    s.field("target", &PanelSwitch::target);
    s.method("show", &PanelSwitch::show);
    s.method("hide", &PanelSwitch::hide);
    s.method("toggle", &PanelSwitch::toggle);
}
DW_REGISTER(PanelSwitch);

dw::SceneObject* PanelSwitch::panel() const { return target ? target.get() : object(); }
void PanelSwitch::show() { panel()->setActive(true); }
void PanelSwitch::hide() { panel()->setActive(false); }
void PanelSwitch::toggle() { panel()->setActive(!panel()->activeSelf()); }
