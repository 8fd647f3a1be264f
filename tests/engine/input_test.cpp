// The input layer refuses what is not a finite number: a NaN or an infinity fed
// by a client or a driver would reach every rule that reads the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/services/services.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

TEST(Input, ValuesThatAreNotFiniteAreRefusedAndReleasesStillRelease) {
    dw::Input in;
    const float big = std::numeric_limits<float>::max();
    in.setAxis("Mouse X", 2.0f);
    in.setAxis("Mouse X", kInf);
    in.addAxis("Mouse X", kNaN);
    EXPECT_EQ(in.getAxis("Mouse X"), 2.0f);
    in.setAxis("Mouse X", big);
    in.addAxis("Mouse X", big);  // the sum would overflow
    EXPECT_EQ(in.getAxis("Mouse X"), big);
    in.setHeldAxis("Horizontal", 0.5f);
    in.setHeldAxis("Horizontal", -kInf);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.5f);

    in.mouseDown(0, {10, 20});
    in.mouseMove({kNaN, 1});
    EXPECT_EQ(in.mousePosition().x, 10.0f);
    in.mouseDown(1, {kInf, 0});
    EXPECT_FALSE(in.getMouseButton(1)) << "a press at no place is no press";
    in.mouseUp(0, {kNaN, kNaN});
    EXPECT_FALSE(in.getMouseButton(0)) << "a release is never lost";
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.mousePosition().y, 20.0f);

    in.touchBegin(3, {kNaN, 0});
    EXPECT_EQ(in.touchCount(), 0);
    in.touchBegin(3, {5, 5});
    in.touchMove(3, {kInf, 5});
    EXPECT_EQ(in.touches()[0].position.x, 5.0f);
    in.endFrame();
    in.touchEnd(3, {kNaN, 0});
    EXPECT_EQ(in.touches()[0].phase, dw::TouchPhase::Ended);
    EXPECT_EQ(in.touches()[0].position.x, 5.0f);
    in.endFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

// A tap quicker than a frame (a touchpad click) reaches the frame after it as a
// touch that began, and ends in the frame after that; a held touch ends at once.
TEST(Input, ATouchThatBeganAndEndedBetweenFramesIsSeenBeganThenEnded) {
    using P = dw::TouchPhase;
    dw::Input in;
    in.touchBegin(0, {1, 1});
    in.touchEnd(0, {2, 2});
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, P::Began);
    EXPECT_EQ(in.touches()[0].position.x, 2.0f);
    in.endFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, P::Ended);
    in.endFrame();
    EXPECT_EQ(in.touchCount(), 0);

    // Held across a frame: stationary, then ended in the frame of its release.
    in.touchBegin(1, {1, 1});
    in.endFrame();
    EXPECT_EQ(in.touches()[0].phase, P::Stationary);
    in.touchEnd(1, {1, 1});
    EXPECT_EQ(in.touches()[0].phase, P::Ended);
    in.endFrame();
    EXPECT_EQ(in.touchCount(), 0);

    // Lifted and put down again before a frame: one touch, still down.
    in.touchBegin(2, {1, 1});
    in.touchEnd(2, {1, 1});
    in.touchBegin(2, {3, 3});
    in.endFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, P::Stationary);
}

}  // namespace
