#pragma once
// Lets a button show or hide a panel (closing the warning, the equipment
// screen, the appearance chooser): the scripts only ever open them.
#include "engine/core/engine.h"

namespace dw::game {

class PanelSwitch : public dw::Script {
    DW_COMPONENT(PanelSwitch)
public:
    dw::ObjRef target;  // the panel; this object when unset

    void show();
    void hide();
    void toggle();
    static void describe(dw::ScriptInfo<PanelSwitch>& s);

private:
    dw::SceneObject* panel() const;
};

}  // namespace dw::game
