/*
 * Switches a session between a player's window and a picture run, depending on whether a path was
 * given. In a picture run the target is created once, bound before each draw, and read back by
 * finishDraw when enough frames are done.
 */
#include "apps/game/screenshot_policy.h"

#include <vector>

#include "client/window.h"

namespace dw::game_app {

ScreenshotPolicy::ScreenshotPolicy(const client::ClientOptions& o)
    : path_(o.screenshot), frames_(o.frames), width_(o.width), height_(o.height) {}

void ScreenshotPolicy::prepareDisplay() const {
    if (on()) client::preferOffscreenWithoutDisplay();
}

bool ScreenshotPolicy::createTarget(std::string* error) {
    return !on() || target_.create(width_, height_, error, 4);
}

float ScreenshotPolicy::frameTime(float wallSeconds, float fixedSeconds) const {
    return on() ? fixedSeconds : wallSeconds;
}

// The first busy call starts the timer and an idle one clears it, so each wait gets its own limit.
// Past the limit the timer stays set, and frames run on even while the web is still busy.
bool ScreenshotPolicy::holdsFrame(Engine& engine) {
    if (!on() || !engine.web().busy()) {
        heldSince_.reset();
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!heldSince_) heldSince_ = now;
    return now - *heldSince_ < kWebWait;
}

void ScreenshotPolicy::beginDraw() const {
    if (on()) target_.bind();
}

bool ScreenshotPolicy::finishDraw(const client::Renderer& renderer, Engine& engine, long long frame, Log& log,
                                  bool& failed) {
    failed = false;
    if (!on() || frame < frames_) return false;
    std::vector<uint8_t> rgb;
    std::string err;
    target_.resolve();
    if (!renderer.readPixels(width_, height_, rgb) || !client::writePng(path_, width_, height_, rgb, &err)) {
        // An empty err means the pixels could not be read, as writePng was then never called.
        log.error("screenshot failed: " + (err.empty() ? std::string("cannot read the frame") : err));
        failed = true;
    } else {
        log.info("wrote " + path_ + " (" + std::to_string(width_) + "x" + std::to_string(height_) + ", scene " +
                 (engine.scene() ? engine.scene()->name() : std::string("-")) + ", " + std::to_string(frame) + " frames)");
    }
    return true;
}

}  // namespace dw::game_app
