#include "game/frontend/showAds.h"

#include "engine/services/ads.h"

namespace dw::game {

void showAds::describe(dw::ScriptInfo<showAds>&) {}
DW_REGISTER(showAds);

void showAds::awake() {
    log().info("show ads");
    dw::Ads* ads = dw::Ads::shared(engine());
    if (ads && ads->isInterstitialReady()) ads->showInterstitial();
}

}  // namespace dw::game
