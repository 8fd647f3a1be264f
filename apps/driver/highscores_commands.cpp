// Driver command "scores_online": connects the headless game to a score server
// over verified HTTPS and to the local platform service, with the settings of
// the settings file and the environment (see apps/host/configuration.h).
//   {"cmd":"scores_online"}                                  settings as configured
//   {"cmd":"scores_online","url":"https://127.0.0.1:8443","ca":"/path/ca.crt"}
// The answer names the server and the settings file, never the secret.
#include "apps/driver/driver.h"
#include "apps/host/configuration.h"

namespace {

namespace ss = dw::scoresettings;

nlohmann::json scoresOnline(dw::Driver& d, const dw::DriverArgs& a) {
    dw::Configuration config = a.has("settings_file") ? dw::Configuration::load(a.text("settings_file"))
                                                      : dw::Configuration::load();
    if (a.has("url")) config.set(ss::kServerUrl, a.text("url"), "the command");
    if (a.has("ca")) config.set(ss::kCaCert, a.text("ca"), "the command");
    dw::Host& host = d.host();
    host.configure(config);
    host.installWeb(config);
    host.installSocial(config);
    return {{"server", config.get(ss::kServerUrl)},
            {"settings_file", config.file().string()},
            {"settings_file_read", config.fileRead()},
            {"warnings", config.warnings()}};
}

}  // namespace

DW_DRIVER_COMMAND("scores_online", "[url] [ca] [settings_file]",
                  "posts scores to a score server over verified HTTPS, with the settings file's settings", scoresOnline);
