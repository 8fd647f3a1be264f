#include "game/match/KitHealthBar.h"

#include "engine/core/object.h"

namespace dw::game {

void KitHealthBar::describe(dw::ScriptInfo<KitHealthBar>& s) {
    s.inherit<dw::kit::HealthBar>();
    DW_FIELDS(s, arteviva, artemorta);
}
DW_REGISTER(KitHealthBar);

void KitHealthBar::lateUpdate() {
    // `value` is still the previous frame's here; the kit refreshes it below.
    if (value > 0) {
        if (artemorta) artemorta->setActive(true);
        if (arteviva) arteviva->setActive(true);
    } else {
        if (artemorta) artemorta->setActive(true);
        if (arteviva) arteviva->setActive(false);
    }
    HealthBar::lateUpdate();
}

}  // namespace dw::game
