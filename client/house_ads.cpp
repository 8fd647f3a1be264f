/*
 * Runs a timed full-screen card and decides which window events it swallows. showInterstitial
 * starts the clock, update ends the card when its time is up, and takeEvent ends it on a press.
 * The pending button and finger outlive the card, so that the release of that press does not reach
 * the scene either.
 */
#include "client/house_ads.h"

#include <algorithm>

namespace dw::client {

// Calling this while the card is up restarts its time and counts as another showing.
void HouseAds::showInterstitial() {
    if (!isInterstitialReady()) return;
    shown_ = true;
    shownAt_ = now();
    ++shownCount_;
    engine_.log().info(shownLine);
}

void HouseAds::dismiss() { shown_ = false; }

void HouseAds::update() {
    if (shown_ && now() - shownAt_ >= duration) dismiss();
}

// One second into a duration of 4 gives 0.25. The clamp covers a frame that runs past the end
// before update is called.
float HouseAds::progress() const {
    if (!shown_ || duration <= 0) return 0.0f;
    return std::clamp(static_cast<float>((now() - shownAt_) / duration), 0.0f, 1.0f);
}

bool HouseAds::takeEvent(const SDL_Event& e) {
    // The release of the dismissing press is the card's too, even after it went.
    if (e.type == SDL_MOUSEBUTTONUP && e.button.which != SDL_TOUCH_MOUSEID &&
        static_cast<int>(e.button.button) == pendingMouseButton_) {
        pendingMouseButton_ = -1;
        return true;
    }
    if (e.type == SDL_FINGERUP && fingerPending_ && e.tfinger.fingerId == pendingFinger_) {
        fingerPending_ = false;
        return true;
    }
    // A new press means that release never came (focus lost meanwhile).
    if (e.type == SDL_MOUSEBUTTONDOWN && static_cast<int>(e.button.button) == pendingMouseButton_)
        pendingMouseButton_ = -1;
    if (e.type == SDL_FINGERDOWN && fingerPending_ && e.tfinger.fingerId == pendingFinger_) fingerPending_ = false;
    if (!shown_) return false;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can mirror a touch as a mouse press. Recording that one would leave a button
            // pending, since the release test above ignores touch mice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // the finger event dismisses
            pendingMouseButton_ = e.button.button;
            dismiss();
            return true;
        case SDL_FINGERDOWN:
            pendingFinger_ = e.tfinger.fingerId;
            fingerPending_ = true;
            dismiss();
            return true;
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool fullscreen = k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT));
            return !fullscreen;
        }
        // These types lie inside the range tested below, so they must be let through first.
        case SDL_KEYMAPCHANGED:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED:
            return false;
        default:
            // Keyboard, text, mouse, joystick, controller, touch and gesture events.
            return e.type >= SDL_KEYDOWN && e.type <= SDL_MULTIGESTURE;
    }
}

}  // namespace dw::client
