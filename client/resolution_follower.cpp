#include "client/resolution_follower.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dw::client {

bool ResolutionFollower::frame(double now, double target, bool counts) {
    if (start_ < 0) {
        start_ = last_ = now;
        return false;
    }
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    ++frames_;
    const double span = now - start_;
    if (span < kWindow) return false;
    const double fps = frames_ / span;
    const bool hitch = longest_ > kHitch;
    start_ = now;
    frames_ = 0;
    longest_ = 0;
    if (!counts || hitch || target <= 0) return false;
    float next = scale_;
    const bool afterStep = std::exchange(stepped_, false);
    if (fps < 0.9 * target) {
        if (afterStep) {
            // The step up was one too many: back to the share that held, and
            // wait longer before trying again.
            next = before_;
            hold_ = std::min(kLongestHold, 2 * hold_);
        } else {
            // A slow frame's time is mostly its pixels, which go with the square
            // of the share: the share that fits the rate, a little under it.
            const double fit = std::sqrt(fps / target) * 0.95;
            next = std::max(kLowest, static_cast<float>(scale_ * std::clamp(fit, 0.5, 0.95)));
            hold_ = kHold;
        }
        ceiling_ = std::max(kLowest, scale_ - kStepUp);
        holdUntil_ = now + hold_;
        good_ = 0;
    } else if (fps >= 0.97 * target) {
        const float limit = now < holdUntil_ ? ceiling_ : 1.0f;
        if (++good_ >= kGoodWindows && scale_ < limit) {
            before_ = scale_;
            stepped_ = true;
            next = std::min(limit, scale_ + kStepUp);
            good_ = 0;
        }
    } else {
        good_ = 0;  // near the cap: where it should be
    }
    if (next == scale_) return false;
    scale_ = next;
    return true;
}

}  // namespace dw::client
