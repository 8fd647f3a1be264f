#pragma once
// The advertising service: one shared instance per engine, handed in by the
// app (EngineServices::ads). The game initialises it in every loading scene,
// asks whether an interstitial is ready and shows one when it is; it never
// waits for an advert to close and sees none of the service's failures.
//
// Implementations: HeadlessAds here (tests, driver: a log line per advert); the
// desktop client may register its own (a full-screen house card for the game,
// no network, dismissed by a tap or after a few seconds).
#include <string>

#include "engine/core/engine.h"

namespace dw {

class Ads {
public:
    virtual ~Ads() = default;
    virtual void initialize() = 0;
    virtual bool isInterstitialReady() = 0;
    // Shows an interstitial now; nothing is reported back.
    virtual void showInterstitial() = 0;

    // The instance the app registered, or null when the build has none (then no
    // advert is ever shown).
    static Ads* shared(Engine& engine) { return engine.ads(); }
};

// Ready once initialised, unless the game's settings say adverts never are.
class HeadlessAds : public Ads {
public:
    explicit HeadlessAds(Engine& engine) : engine_(engine) {}
    void initialize() override;
    bool isInterstitialReady() override;
    void showInterstitial() override;

    bool initialized() const { return initialized_; }
    int initializeCount() const { return initializeCount_; }
    int shownCount() const { return shownCount_; }

    static constexpr const char* shownLine = "interstitial shown (headless)";

private:
    Engine& engine_;
    bool initialized_ = false;
    int initializeCount_ = 0;
    int shownCount_ = 0;
};

}  // namespace dw
