// The 3D view's share of the pixels against a simulated phone whose frame time
// is its pixels' (up to the cap): it finds a share that holds the rate within
// a second, keeps to it, and ignores what pixels do not cause.
#include "client/resolution_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace dw::client {
namespace {

struct Phone {
    ResolutionFollower follower;
    double now = 0;
    int changes = 0;
    // Frames whose rate at share s is rate(s), capped at 60, for `seconds`;
    // `each(now, fps)` sees every frame.
    void play(double seconds, const std::function<double(float)>& rate, bool counts = true,
              const std::function<void(double, double)>& each = {}) {
        for (const double end = now + seconds; now < end;) {
            const double fps = std::min(60.0, rate(follower.scale()));
            now += 1.0 / fps;
            changes += follower.frame(now, 60, counts);
            if (each) each(now, fps);
        }
    }
};

// Fill-bound: the whole window (share 1) runs at `full` fps.
std::function<double(float)> fillBound(double full) {
    return [full](float s) { return full / (s * s); };
}

TEST(ResolutionFollower, ReactsWithinASecondThenHoldsTheRate) {
    struct Case {
        double full;   // fps with every pixel drawn
        float settle;  // the share that holds 60: sqrt(full / 60)
    } cases[] = {{60, 1.0f}, {40, 0.816f}, {27, 0.67f}, {12, 0.447f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        Phone p;
        p.play(1.25, fillBound(c.full));  // two windows and the slow frames that end them
        if (c.full < 60) {
            EXPECT_LE(p.follower.scale(), c.settle + 0.05f) << "not down within a second";
        }
        // From then on: the rate held nearly always, and no share far under what is needed.
        int slow = 0, frames = 0;
        float lowest = 1;
        p.play(60, fillBound(c.full), true, [&](double, double fps) {
            ++frames;
            slow += fps < 54;
            lowest = std::min(lowest, p.follower.scale());
        });
        EXPECT_LT(slow, frames / 20) << "the rate was missed in " << slow << " of " << frames << " frames";
        EXPECT_GE(lowest, c.settle * 0.8f);
        EXPECT_LE(p.changes, 12) << "the share swings";
    }
}

TEST(ResolutionFollower, LongFramesAndPausesLeaveTheShareAlone) {
    Phone p;
    // A scene load: one frame of 400 ms among frames at the cap.
    p.play(2, fillBound(60));
    p.play(0.01, [](float) { return 2.5; });
    p.play(2, fillBound(60));
    EXPECT_EQ(p.follower.scale(), 1.0f);
    // A paused game's slow frames do not count.
    p.play(3, fillBound(20), false);
    EXPECT_EQ(p.follower.scale(), 1.0f);
    // The phone gets quicker again (a load on it ended): the share comes back up.
    p.play(2, fillBound(20));
    const float low = p.follower.scale();
    EXPECT_LT(low, 0.65f);
    p.play(40, fillBound(60));
    EXPECT_EQ(p.follower.scale(), 1.0f);
}

}  // namespace
}  // namespace dw::client
