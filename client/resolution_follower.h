#pragma once
// The 3D view's share of the window's pixels, chosen from the frame rate: a
// phone that cannot fill all of them at the cap draws fewer and stretches them.
// It reacts within half a second and then holds: a share that proved too slow
// is not tried again for a while, so the picture does not swing up and down.
namespace dw::client {

class ResolutionFollower {
public:
    static constexpr float kLowest = 0.35f;   // each way; below this the picture is mush
    static constexpr double kWindow = 0.5;    // seconds measured at a time
    static constexpr double kHitch = 0.2;     // a frame this long is a load or a stall, not the pixels
    static constexpr double kHold = 15.0;     // seconds a too-slow share stays out of reach, at first
    static constexpr double kLongestHold = 120.0;  // the hold doubles each time a retry fails
    static constexpr int kGoodWindows = 4;    // at the cap this long before a step up
    static constexpr float kStepUp = 0.05f;

    // A frame ended at `now` (seconds, any steady clock); `target` is the rate
    // to hold. A window that does not count (a paused game) changes nothing.
    // True when scale() changed.
    bool frame(double now, double target, bool counts = true);
    float scale() const { return scale_; }

private:
    float scale_ = 1.0f;
    float ceiling_ = 1.0f;      // the highest share to try while the hold lasts
    float before_ = 1.0f;       // the share before the last step up (it held the rate)
    bool stepped_ = false;      // the window just measured is the first after a step up
    double hold_ = kHold, holdUntil_ = -1;
    double start_ = -1, last_ = -1, longest_ = 0;
    int frames_ = 0, good_ = 0;
};

}  // namespace dw::client
