#pragma once
// Shows an interstitial advert when its scene starts, if one is ready; nothing
// is retried when none is.
#include "engine/core/engine.h"

namespace dw::game {

class showAds : public dw::Script {
    DW_COMPONENT(showAds)
public:
    void awake() override;
    static void describe(dw::ScriptInfo<showAds>& s);
};

}  // namespace dw::game
