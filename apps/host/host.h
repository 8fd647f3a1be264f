#pragma once
// One session of the game, for every app that plays it (the desktop and web
// game, the headless driver): the log, the save, the engine and the services it
// plays with. One thread and nothing that blocks or draws: load a scene, step
// frames (the autoplay controller, when on, plays the hero before each), save.
//
//   Host host({.storePath = "save.sqlite"});
//   host.configure(Configuration::load());
//   host.load("intro");
//   while (!Host::stopRequested()) host.step();
//   host.save();
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace dw {

class Configuration;
class HeadlessAds;
class HttpsWebService;
class LocalSocialService;

struct HostOptions {
    std::string storePath;           // empty: an in-memory store that is never written
    std::string contentDir;          // empty: the built-in content folder
    std::vector<std::string> sceneDirs;  // further folders of scenes (the tests' own)
    uint64_t seed = 1;               // of the shared random generator
    float frameTime = 1.0f / 60.0f;  // the fixed step of step()
    bool echoLog = false;            // the log's lines also go to stderr
};

class Host {
public:
    explicit Host(HostOptions options = {});
    // Ends the scene, then writes what is unsaved.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Log& log() { return log_; }
    SettingsStore& store() { return *store_; }
    Engine& engine() { return *engine_; }
    const HostOptions& options() const { return options_; }
    float frameTime() const { return options_.frameTime; }

    // --- load: at once; false with the loader's message (the running scene stays).
    bool load(const std::string& scene, std::string* error = nullptr);

    // --- step: one frame of `dt` seconds.
    void step(float dt);
    void step() { step(options_.frameTime); }

    // --- autoplay: the autoplay controller plays the player's hero in the
    // running scene and in every scene loaded after it, until turned off.
    void setAutoplay(bool on);
    bool autoplay() const { return autoplay_ != nullptr; }

    // --- save: writes what is unsaved; false (after a line in the log) when the disk refused.
    bool save();

    // --- services. The engine starts with headless ones (answers scripted by
    // tests, a browser that only records); the app installs what it plays with.
    // The settings for the scripts; the configuration's warnings go to the log.
    void configure(const Configuration& config);
    // Verified HTTPS to the score server (replaces the web service).
    void installWeb(const Configuration& config);
    // The local platform service (sign-in, leaderboards), saved beside the store; once.
    void installSocial(const Configuration& config);
    // Adverts as log lines (readiness: the "ads_ready" setting).
    HeadlessAds& installHeadlessAds();
    // Services the app made (the advert card, the window's screens): handed to
    // the engine and kept as long as it.
    template <class T>
    T& installAds(std::unique_ptr<T> ads) {
        engine_->setAds(ads.get());
        return keep(std::move(ads));
    }
    template <class T>
    T& installAppScreens(std::unique_ptr<T> screens) {
        engine_->setAppScreens(screens.get());
        return keep(std::move(screens));
    }
    void setBrowser(std::unique_ptr<Browser> browser);

    // A stop signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) came: end the loop, save, exit.
    static bool stopRequested();
    static int stopSignal();

private:
    struct Autoplay;

    template <class T>
    T& keep(std::unique_ptr<T> service) {
        T& s = *service;
        kept_.push_back(std::shared_ptr<void>(std::move(service)));
        return s;
    }

    HostOptions options_;
    Log log_;
    std::unique_ptr<SettingsStore> store_;
    // Services outlive the engine that holds plain pointers to them.
    std::vector<std::shared_ptr<void>> kept_;
    std::unique_ptr<HttpsWebService> web_;
    std::unique_ptr<LocalSocialService> social_;
    std::unique_ptr<Browser> browser_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Autoplay> autoplay_;
};

}  // namespace dw
