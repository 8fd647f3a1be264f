#include "apps/game/game_loop.h"

#include <algorithm>
#include <thread>

#include "apps/game/client_session.h"
#include "apps/host/host.h"
#include "apps/host/stop_signal.h"
#include "game/highscores/score_settings.h"
#include "game/state/keys.h"

namespace dw::game_app {

using client::ClientOptions;

namespace {

HostOptions hostOptions(const ClientOptions& o, const Configuration& config) {
    HostOptions h;
    h.seed = o.seed;
    h.contentDir = o.contentDir;
    h.echoLog = true;
    if (!o.storePath.empty()) h.storePath = o.storePath;
    else if (!config.storePath().empty()) h.storePath = config.storePath();
    else h.storePath = (SettingsStore::defaultDataDir() / "save.sqlite").string();
    return h;
}

// Headless, the autoplay plays a match (36000 frames unless --frames says otherwise).
int playHeadless(Host& host, const Configuration& config, const ClientOptions& o) {
    // Headless nobody sees a notice: a save another copy holds is an error, as in the driver.
    if (!host.store().loaded()) {
        host.log().error("the save '" + host.store().file().string() + "' cannot be used: " + host.store().status().reason);
        return 1;
    }
    host.installSocial(config);
    host.installHeadlessAds();
    // A save that never reached the menu has no hero yet, and a match without one
    // leaves the autoplay nothing to play: it gets the first-run hero, as the
    // intro would give it.
    if (host.store().get(keys::hero, 0) == 0) {
        host.store().set(keys::hero, 1);
        host.log().info("this save has no hero yet; the autoplay plays hero 1");
    }
    host.setAutoplay(true);
    // Without a scene asked for, the autoplay plays a match rather than wait at the intro.
    std::string scene = o.scene;
    if (scene.empty()) {
        const auto names = host.engine().sceneNames();
        scene = std::find(names.begin(), names.end(), "wave0") != names.end() ? "wave0" : "";
    }
    if (scene.empty()) scene = client::startScene(host.engine());
    std::string err;
    if (scene.empty() || !host.load(scene, &err)) {
        host.log().error("cannot load the scene '" + scene + "': " + (scene.empty() ? "there are no scenes" : err));
        return 1;
    }
    const long long frames = o.frames > 0 ? o.frames : 36000;
    long long done = 0;
    for (; done < frames && !Host::stopRequested(); ++done) host.step();
    Engine& e = host.engine();
    host.log().info("played " + std::to_string(done) + " frames headless; scene " +
                    (e.scene() ? e.scene()->name() : std::string("-")) + ", score " +
                    std::to_string(host.store().get(keys::score)));
    return 0;
}

}  // namespace

int runGame(const ClientOptions& o) {
    const Configuration config = Configuration::load();
    Host host(hostOptions(o, config));
    host.configure(config);
    int result = 0;
    {
        auto opened = ClientSession::open(host, config, o);
        if (opened.session) {
            ClientSession& session = *opened.session;
            while (session.frame())
                if (const double rest = session.secondsToNextFrame(); rest > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(rest));
            result = session.finish();
        } else if (opened.headless) {
            host.log().warning(opened.error + "; playing headless with autoplay instead");
            result = playHeadless(host, config, o);
        } else {
            host.log().error(opened.error);
            result = 1;
        }
    }
    const bool saved = host.save();
    if (const int sig = Host::stopSignal()) {
        host.log().info(std::string("stopped by ") + stopsignal::name(sig) +
                        (saved ? "; the progress is saved" : ""));
        return 128 + sig;
    }
    return saved ? result : 1;
}

}  // namespace dw::game_app
