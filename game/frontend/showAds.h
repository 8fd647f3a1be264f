#pragma once
// Shows an interstitial advert when its scene starts, if one is ready; nothing
// is retried when none is.
#include "engine/engine.h"

class showAds : public dw::Script {
public:
    void awake() override;
    static void describe(dw::ScriptInfo<showAds>& s);
};
DW_COMPONENT(showAds)
