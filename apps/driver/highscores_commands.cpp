// Driver command "scores_online": connects the headless game to a score server
// over verified HTTPS and to the local platform service, with the settings of
// the settings file and the environment (see game/highscores/score_settings.h).
//   {"cmd":"scores_online"}                                  settings as configured
//   {"cmd":"scores_online","url":"https://127.0.0.1:8443","ca":"/path/ca.crt"}
// The answer names the server and the settings file, never the secret.
#include <map>
#include <memory>

#include "apps/driver/driver.h"
#include "game/highscores/score_settings.h"
#include "game/highscores/social_service.h"

namespace {

struct Online {
    std::unique_ptr<dw::HttpsWebService> web;
    std::unique_ptr<dw::LocalSocialService> social;
};

// Kept for the life of the process: the engine holds plain pointers to them.
std::map<dw::Driver*, Online>& online() {
    static std::map<dw::Driver*, Online> m;
    return m;
}

nlohmann::json scoresOnline(dw::Driver& d, const nlohmann::json& cmd) {
    namespace ss = dw::scoresettings;
    auto& e = d.engine();
    ss::Settings settings;
    const auto file = cmd.contains("settings_file") ? std::filesystem::path(cmd["settings_file"].get<std::string>())
                                                    : ss::defaultSettingsFile();
    const auto result = ss::load(settings, file);
    if (cmd.contains("url")) settings[ss::kServerUrl] = cmd["url"].get<std::string>();
    if (cmd.contains("ca")) settings[ss::kCaCert] = cmd["ca"].get<std::string>();
    for (auto& [k, v] : settings) e.settings[k] = v;

    Online& o = online()[&d];
    auto web = std::make_unique<dw::HttpsWebService>(ss::httpsOptions(settings));
    e.setWeb(web.get());
    o.web = std::move(web);  // the old one (if any) goes after the engine stopped using it
    if (!o.social) {
        dw::LocalSocialService::Options so;
        so.dataDir = d.store().file().empty() ? dw::SettingsStore::defaultDataDir() : d.store().file().parent_path();
        so.signInSucceeds = settings[ss::kSocialSignIn] == "1";
        so.userName = settings[ss::kSocialUserName];
        o.social = std::make_unique<dw::LocalSocialService>(so);
        o.social->clock = [&e] { return e.realtime(); };
        e.addService(o.social.get());
    }
    nlohmann::json warnings = nlohmann::json::array();
    for (auto& w : result.warnings) warnings.push_back(w);
    return {{"server", settings[ss::kServerUrl]}, {"settings_file", file.string()},
            {"settings_file_read", result.fileRead}, {"warnings", warnings}};
}

}  // namespace

DW_DRIVER_COMMAND("scores_online", scoresOnline);
