#pragma once
// The desktop's advertising service: the interstitial is a full-screen card for
// the game itself (no network). It goes away with a click or tap, or after a few
// seconds of real time; while it is up, the player's input does not reach the
// scene. Readiness follows the setting "ads_ready", as headless.
#include <SDL.h>

#include <functional>
#include <string>

#include "engine/services/ads.h"

namespace dw::client {

class HouseAds : public Ads {
public:
    explicit HouseAds(Engine& engine) : engine_(engine), readiness_(engine) {}

    void initialize() override { readiness_.initialize(); }
    bool isInterstitialReady() override { return readiness_.isInterstitialReady(); }
    // Puts the card up (again from the start when it is up); nothing when not ready.
    void showInterstitial() override;

    // Once a frame: the card goes after `duration` seconds of the engine's real time.
    void update();
    // A window event while the card is up. True when the card took it (the press
    // that dismisses it, its release, anything else the player does meanwhile);
    // false for what the window needs (quitting, resizing, fullscreen, devices).
    bool takeEvent(const SDL_Event& e);
    void dismiss();
    double now() const { return clock ? clock() : engine_.realtime(); }

    bool shown() const { return shown_; }
    int shownCount() const { return shownCount_; }
    // 0 → 1 over the card's life (the renderer's countdown bar).
    float progress() const;

    float duration = 4.0f;
    // Seconds of real time; unset, the engine's real-time clock (which a frame
    // longer than a tenth of a second advances by less).
    std::function<double()> clock;
    std::string title = "DUSKWARD";
    std::string line = "Hold the houses. Last one standing.";
    std::string hint = "Tap to continue";

    static constexpr const char* shownLine = "interstitial shown (house card)";

private:
    Engine& engine_;
    HeadlessAds readiness_;  // the readiness rule, shared with the headless service
    bool shown_ = false;
    double shownAt_ = 0;
    int shownCount_ = 0;
    // The release still to come of the press that dismissed the card.
    int pendingMouseButton_ = -1;
    SDL_FingerID pendingFinger_ = 0;
    bool fingerPending_ = false;
};

}  // namespace dw::client
