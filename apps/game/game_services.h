#pragma once
// The services the desktop game plays with: the settings (score server, store
// page, adverts, platform sign-in) from the settings file and the environment,
// verified HTTPS to the score server, the local platform service, the advert
// card and the desktop's web browser.
#include <memory>
#include <string>
#include <vector>

#include "apps/driver/driver.h"
#include "client/browser.h"
#include "client/house_ads.h"
#include "engine/ads.h"
#include "engine/web.h"
#include "game/highscores/social_service.h"

namespace dw::game_app {

// Adverts: "ads_ready" in the settings file, then DUSKWARD_ADS_READY.
inline constexpr const char* kAdsReadyEnv = "DUSKWARD_ADS_READY";

// Fills engine.settings; the answer holds warnings for stderr (never the secret).
std::vector<std::string> loadGameSettings(Engine& engine);

// Kept alive longer than the driver that uses them (declare it first).
struct GameServices {
    std::unique_ptr<HttpsWebService> web;
    std::unique_ptr<LocalSocialService> social;
    std::unique_ptr<client::HouseAds> card;
    std::unique_ptr<HeadlessAds> headlessAds;
    std::unique_ptr<client::DesktopBrowser> browser;
};

// In a window: everything real. `online` false (the headless stand-in) keeps the
// driver's offline web and browser and logs adverts instead of showing them.
void installGameServices(Driver& driver, GameServices& services, bool online);

}  // namespace dw::game_app
