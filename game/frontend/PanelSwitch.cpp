/*
 * Switches one panel on or off; show, hide and toggle all act on whatever panel() resolves.
 */
#include "game/frontend/PanelSwitch.h"

namespace dw::game {

void PanelSwitch::describe(dw::ScriptInfo<PanelSwitch>& s) {
    DW_FIELDS(s, target);
    DW_METHODS(s, show, hide, toggle);
}
DW_REGISTER(PanelSwitch);

// With no target set, hide switches off the object that carries this script.
dw::SceneObject* PanelSwitch::panel() const { return target ? target.get() : object(); }
void PanelSwitch::show() { panel()->setActive(true); }
void PanelSwitch::hide() { panel()->setActive(false); }
void PanelSwitch::toggle() { panel()->setActive(!panel()->activeSelf()); }

}  // namespace dw::game
