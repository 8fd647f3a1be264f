#include "apps/host/host.h"

#include "apps/host/stop_signal.h"
#include "engine/services/ads.h"
#include "engine/services/web.h"
#include "apps/host/configuration.h"
#include "engine/services/social_service.h"
#include "game/debug/D.h"
#include "game/match/AutoPilot.h"
#include "game/state/scenes.h"

using dw::game::AutoPilot;

namespace dw {

namespace ss = scoresettings;

// Looks for the player's character at most every half second while none is
// found (menus, loading scenes), at once when the scene changes.
struct Host::Autoplay {
    const Scene* scene = nullptr;
    long long nextLook = 0;
    void beforeFrame(Engine& e) {
        Scene* s = e.scene();
        if (s != scene) {
            scene = s;
            nextLook = 0;
        }
        if (s && e.frameCount() >= nextLook) nextLook = e.frameCount() + (AutoPilot::attach(e) ? 1 : 30);
        AutoPilot::beforeFrame(e);
    }
};

Host::Host(HostOptions options) : options_(std::move(options)) {
    // The log comes first: the save and the engine both write to it.
    log_.echo = options_.echoLog;
    store_ = options_.storePath.empty() ? std::make_unique<SettingsStore>()
                                        : std::make_unique<SettingsStore>(options_.storePath);
    EngineOptions eo;
    if (!options_.contentDir.empty()) eo.contentDir = options_.contentDir;
    eo.sceneDirs.assign(options_.sceneDirs.begin(), options_.sceneDirs.end());
    eo.seed = options_.seed;
    eo.log = &log_;
    // A scene that cannot be opened leads back to the menu, or to the intro.
    eo.recoveryScenes = {scenes::menu, scenes::intro};
    engine_ = std::make_unique<Engine>(*store_, eo);
    // The debug log's lines belong in the session's log, never on standard output.
    game::D::attach(engine_.get());
    // Every setting reads as its default until the app configures the session.
    configure(Configuration());
}

Host::~Host() {
    if (game::D::attached() == engine_.get()) game::D::attach(nullptr);
    engine_.reset();
    save();
}

bool Host::load(const std::string& scene, std::string* error) { return engine_->loadSceneNow(scene, error); }

void Host::step(float dt) {
    if (autoplay_) autoplay_->beforeFrame(*engine_);
    engine_->step(dt);
}

void Host::setAutoplay(bool on) {
    if (on) {
        if (!autoplay_) autoplay_ = std::make_unique<Autoplay>();
        if (engine_->scene()) AutoPilot::attach(*engine_);
    } else {
        autoplay_.reset();
        AutoPilot::releaseAll(*engine_);
    }
}

bool Host::save() {
    if (store_->flush()) return true;
    log_.error("the save could not be written to " + store_->file().string());
    return false;
}

void Host::configure(const Configuration& config) {
    engine_->settings() = config.gameSettings();
    for (const auto& w : config.warnings()) log_.warning(w);
}

void Host::installWeb(const Configuration& config) {
    auto web = std::make_unique<HttpsWebService>(config.httpsOptions());
    engine_->setWeb(web.get());
    web_ = std::move(web);  // the one before goes once the engine no longer uses it
}

void Host::installSocial(const Configuration& config) {
    if (social_) return;
    LocalSocialService::Options so;
    so.dataDir = store_->file().empty() ? SettingsStore::defaultDataDir() : store_->file().parent_path();
    if (so.dataDir.empty()) so.dataDir = ".";
    so.signInSucceeds = config.get(ss::kSocialSignIn) == "1";
    so.userName = config.get(ss::kSocialUserName);
    social_ = std::make_unique<LocalSocialService>(so);
    Engine& e = *engine_;
    social_->clock = [&e] { return e.realtime(); };
    e.setSocial(social_.get());
}

HeadlessAds& Host::installHeadlessAds() { return installAds(std::make_unique<HeadlessAds>(*engine_)); }

void Host::setBrowser(std::unique_ptr<Browser> browser) {
    engine_->setBrowser(browser.get());
    browser_ = std::move(browser);
}

bool Host::stopRequested() { return stopsignal::received() != 0; }
int Host::stopSignal() { return stopsignal::received(); }

}  // namespace dw
