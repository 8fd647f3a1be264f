/*
 * Loads the game's settings into the engine, then builds the services that play with them. The
 * second step reads engine.settings while it makes the web and social services, so
 * loadGameSettings has to run before installGameServices. GameServices owns each service, and the
 * engine is handed only a plain pointer.
 */
#include "apps/game/game_services.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/highscores/score_settings.h"

namespace dw::game_app {

namespace ss = dw::scoresettings;

std::vector<std::string> loadGameSettings(Engine& engine) {
    const auto file = ss::defaultSettingsFile();
    auto result = ss::load(engine.settings, file);
    // The advert readiness lives in the same file; the score settings' reader
    // already reported a file it could not read.
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, malformed JSON gives a discarded value; is_object() is then
        // false and the readiness is left as it was.
        auto doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (doc.is_object() && doc.contains(HeadlessAds::readySetting)) {
            const auto& v = doc[HeadlessAds::readySetting];
            if (v.is_string()) engine.settings[HeadlessAds::readySetting] = v.get<std::string>();
            else result.warnings.push_back(std::string(HeadlessAds::readySetting) + " in " + file.string() +
                                           " is not text; it is ignored");
        }
    }
    // Read last so that the environment wins over the file; a variable that is set but empty also
    // replaces the value.
    if (const char* v = std::getenv(kAdsReadyEnv)) engine.settings[HeadlessAds::readySetting] = v;
    return result.warnings;
}

void installGameServices(Driver& driver, GameServices& s, bool online) {
    Engine& engine = driver.engine();
    if (online) {
        s.web = std::make_unique<HttpsWebService>(ss::httpsOptions(engine.settings));
        engine.setWeb(s.web.get());
        s.browser = std::make_unique<client::DesktopBrowser>(engine.log());
        engine.setBrowser(s.browser.get());
        s.card = std::make_unique<client::HouseAds>(engine);
        engine.addService(s.card.get());
    } else {
        s.headlessAds = std::make_unique<HeadlessAds>(engine);
        engine.addService(s.headlessAds.get());
    }
    LocalSocialService::Options so;
    so.dataDir = driver.store().file().empty() ? SettingsStore::defaultDataDir() : driver.store().file().parent_path();
    // A bare file name such as "save.sqlite" has an empty parent path, which here becomes the
    // current folder.
    if (so.dataDir.empty()) so.dataDir = ".";
    so.signInSucceeds = engine.setting(ss::kSocialSignIn, ss::kDefaultSocialSignIn) == "1";
    so.userName = engine.setting(ss::kSocialUserName, ss::kDefaultSocialUserName);
    s.social = std::make_unique<LocalSocialService>(so);
    // The clock holds a reference to the engine, so it must not be called once the engine is gone.
    s.social->clock = [&engine] { return engine.realtime(); };
    engine.addService(s.social.get());
}

}  // namespace dw::game_app
