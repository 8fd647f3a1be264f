#include "engine/services/ads.h"

#include <algorithm>
#include <cctype>

namespace dw {

void HeadlessAds::initialize() {
    initialized_ = true;
    ++initializeCount_;
}

bool HeadlessAds::isInterstitialReady() {
    if (!initialized_) return false;
    std::string v = engine_.setting(readySetting, "1");
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return !(v == "0" || v == "false" || v == "no" || v == "off");
}

void HeadlessAds::showInterstitial() {
    ++shownCount_;
    engine_.log().info(shownLine);
}

}  // namespace dw
