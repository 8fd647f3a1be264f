#pragma once
// The game in a window: a window, a renderer, sound and input around a host
// session (which outlives it). A frame is pump (window events into the input
// layer), step (the game, once) and present (sound, picture). frame() does one
// of each and returns at once, so whatever owns the loop can drive it: the
// desktop loop with its pacing (runClient), or a browser's frame callback.
#include <chrono>
#include <memory>
#include <string>

#include "apps/game/screenshot_policy.h"
#include "apps/host/host.h"
#include "apps/host/configuration.h"
#include "client/audio.h"
#include "client/input_map.h"
#include "apps/game/options.h"
#include "apps/host/player_settings.h"
#include "client/first_hints.h"
#include "client/notice_queue.h"
#include "client/player_settings.h"
#include "client/renderer.h"
#include "client/resolution_follower.h"
#include "client/ui_layout.h"
#include "client/window.h"

namespace dw::client {
class HouseAds;
}

namespace dw::game_app {

class ClientSession {
public:
    struct Opened {
        std::unique_ptr<ClientSession> session;
        std::string error;      // why there is none
        bool headless = false;  // no window or GL here: the host may play headless instead
    };
    // Opens the window (or the screenshot's offscreen picture) and GL, installs
    // the window's services in the host (the score server's web, the browser,
    // the advert card, the platform service) and loads the first scene.
    static Opened open(Host& host, const Configuration& config, const client::ClientOptions& options);
    ~ClientSession();

    // One frame: pump, step, present. False once the session is over (quit, the
    // window closed, a stop signal, the frames asked for, a screenshot written).
    bool frame();
    void pump();
    void step();
    void present();
    bool running() const { return running_; }
    // The app goes to the background (a hidden browser tab, a closed page): what
    // was held is let go, the save is written, and with `pause` the game pauses.
    void suspend(bool pause = true);
    // The GL context came back after the system took it: every GL object is made anew.
    bool rebuildGraphics(std::string* error);
    // The page went in or out of full screen by itself (the browser's own gesture).
    void fullscreenChanged(bool on);
    // Where a page cannot close itself, Quit game goes back to the first scene.
    bool quitGoesToStart = false;
    // The 3D view's resolution follows the frame rate, to hold the frame cap (60 at most).
    bool autoResolution = false;
    float autoResolutionScale() const { return resolution_.scale(); }
    // Whether the scene running is a match (a tab coming back pauses only those).
    bool inMatch() const;
    // A text field has the keyboard (a browser shows the phone's keyboard then).
    bool typing() const { return ui_.focused() != nullptr; }
    // Where the on-screen controls are (window pixels, origin bottom-left).
    const client::TouchControls& touchControls() const { return input_.touch; }
    // Real seconds the caller may wait before the next frame (the frame cap); 0: now.
    double secondsToNextFrame() const;
    int frameCap() const { return options_.fpsCap; }
    long long framesDrawn() const { return frames_; }
    // Sound off, the save written; the exit code.
    int finish();

    Host& host() { return host_; }

private:
    struct Screen {
        client::GlWindow window;
        std::unique_ptr<client::Renderer> renderer = std::make_unique<client::Renderer>();
    };
    ClientSession(Host& host, const Configuration& config, const client::ClientOptions& options,
                  std::unique_ptr<Screen> screen, std::unique_ptr<ScreenshotPolicy> policy);
    void refreshSize();
    void setFullscreen(bool on);
    // The player's settings into sound, input, window and picture.
    void applySettings();
    void saveSettings();
    void pressNext();
    void quitToStart();
    void followFrameRate();
    std::string statsLine() const;
    class Screens;

    using Clock = std::chrono::steady_clock;
    client::ClientOptions options_;
    Configuration config_;  // the player's settings are saved back into its file
    std::unique_ptr<Screen> screen_;  // the GL context goes last
    std::unique_ptr<ScreenshotPolicy> policy_;  // its framebuffer before the context
    Host& host_;
    client::Audio audio_;
    client::UiPointer ui_;
    client::InputMapper input_;
    client::HouseAds* card_ = nullptr;  // kept by the host

    bool running_ = true, fullscreen_ = false, showStats_ = false, cardWasShown_ = false, held_ = false;
    bool touchDevice_ = false;  // a touch screen is there, or a finger was seen
    bool turned_ = false;       // portrait: the game waits for the phone to be turned
    client::SafeArea appliedSafe_;
    client::NoticeQueue notices_;
    client::FirstHints hints_;
    int result_ = 0;
    long long frames_ = 0;
    size_t pressed_ = 0;  // of options_.presses
    const Scene* lastScene_ = nullptr;
    Clock::time_point frameStart_ = Clock::now(), lastStep_ = Clock::now();
    double fps_ = 0, logicMs_ = 0;
    client::ResolutionFollower resolution_;
};

}  // namespace dw::game_app
