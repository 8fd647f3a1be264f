#include "engine/services/ads.h"

namespace dw {

void HeadlessAds::initialize() {
    initialized_ = true;
    ++initializeCount_;
}

bool HeadlessAds::isInterstitialReady() {
    return initialized_ && engine_.settings().adsReady;
}

void HeadlessAds::showInterstitial() {
    ++shownCount_;
    engine_.log().info(shownLine);
}

}  // namespace dw
