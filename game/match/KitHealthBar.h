#pragma once
// The game's health bar: an alive image shown while the bar's value (last
// frame's) is above 0, and a dead image.
#include "kit/health_bar.h"

namespace dw::game {

class KitHealthBar : public dw::kit::HealthBar {
    DW_COMPONENT(KitHealthBar)
public:
    dw::ObjRef arteviva;
    dw::ObjRef artemorta;
    static void describe(dw::ScriptInfo<KitHealthBar>& s);
    void lateUpdate() override;
};

}  // namespace dw::game
