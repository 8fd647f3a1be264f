// The input layer refuses what is not a finite number: a NaN or an infinity fed
// by a client or a driver would reach every rule that reads the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/services.h"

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
    in.touchEnd(3, {kNaN, 0});
    EXPECT_EQ(in.touches()[0].phase, dw::TouchPhase::Ended);
    in.endFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

}  // namespace
