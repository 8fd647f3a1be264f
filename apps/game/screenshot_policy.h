#pragma once
// What a screenshot run changes in a session, in one place. The picture is
// drawn offscreen at the asked size with a fixed frame time (the same picture
// every run); frames are held while the game waits for web answers, as a player
// would wait for the score board's; nothing is heard or captured (no sound,
// cursor, controllers, frame pacing); after the asked frames the picture is
// written as a PNG and the session ends. Without a screenshot asked for, the
// policy is off and every answer is the windowed game's.
#include <chrono>
#include <optional>
#include <string>

#include "apps/game/options.h"
#include "client/renderer.h"

namespace dw::game_app {

class ScreenshotPolicy {
public:
    explicit ScreenshotPolicy(const client::ClientOptions& o);
    bool on() const { return !path_.empty(); }
    // Sound, game controllers, text input, cursor capture, frame pacing: a player's.
    bool interactive() const { return !on(); }

    // --- set-up
    // Before the window opens: the offscreen video driver when no display is there.
    void prepareDisplay() const;
    bool windowVisible() const { return !on(); }
    bool fullscreen(bool asked) const { return asked && !on(); }
    // The offscreen framebuffer, once the GL context exists.
    bool createTarget(std::string* error);

    // --- frames
    // Seconds the next frame steps.
    float frameTime(float wallSeconds, float fixedSeconds) const;
    // True while the frame is held for unanswered web requests (at most kWebWait
    // of real time per wait). Never blocks.
    bool holdsFrame(Engine& engine);
    // Real seconds the loop may rest before the next frame while one is held.
    double restWhileHeld() const { return 0.005; }
    void beginDraw() const;
    // After frame `frame` was drawn: writes the picture once the asked frames are
    // done. True when the session is over; `failed` says the picture was not written.
    bool finishDraw(const client::Renderer& renderer, Engine& engine, long long frame, Log& log,
                    bool& failed);

    static constexpr std::chrono::seconds kWebWait{15};

private:
    std::string path_;
    long long frames_ = 0;
    int width_ = 0, height_ = 0;
    client::RenderTarget target_;
    std::optional<std::chrono::steady_clock::time_point> heldSince_;
};

}  // namespace dw::game_app
