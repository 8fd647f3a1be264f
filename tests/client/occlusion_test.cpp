// Keeping the hero in view: who stands in the way fades and comes back, and a
// camera behind a wall is drawn from in front of it.
#include <gtest/gtest.h>

#include "client/occlusion.h"

namespace dw::client {
namespace {

TEST(Occlusion, WhatStandsBetweenTheCameraAndTheHeroFadesAndComesBack) {
    const Vec3 eye{0, 2.5f, -6}, hero{0, 1.0f, 0};  // the camera looks at the hero's chest
    int between = 1, beside = 2, behind = 3;
    std::vector<Blocker> all = {{&between, {0.2f, 0, -3}, 0.45f, 1.8f},
                                {&beside, {2.5f, 0, -3}, 0.45f, 1.8f},
                                {&behind, {0, 0, 3}, 0.45f, 1.8f}};
    OcclusionFade fade;
    fade.update(all, eye, hero, 0.1f);
    EXPECT_LT(fade.alpha(&between), 1.0f);
    EXPECT_GT(fade.alpha(&between), OcclusionFade::kFaded) << "fades, does not vanish at once";
    for (int i = 0; i < 10; ++i) fade.update(all, eye, hero, 0.1f);
    EXPECT_FLOAT_EQ(fade.alpha(&between), OcclusionFade::kFaded);
    EXPECT_FLOAT_EQ(fade.alpha(&beside), 1.0f);
    EXPECT_FLOAT_EQ(fade.alpha(&behind), 1.0f);
    all[0].base = {3, 0, -3};  // steps aside
    for (int i = 0; i < 10; ++i) fade.update(all, eye, hero, 0.1f);
    EXPECT_FLOAT_EQ(fade.alpha(&between), 1.0f);
    // A body too short to reach the line of sight (the camera looks over it) stays.
    EXPECT_FALSE(blocksView({nullptr, {0, 0, -3}, 0.45f, 0.5f}, {0, 4, -6}, {0, 1.5f, 0}));
}

TEST(Occlusion, ACameraBehindAWallIsDrawnFromInFrontOfIt) {
    const std::vector<WallBox> house = {{{-2.5f, 0, -5}, {2.5f, 3, 0}}};
    const Vec3 hero{0, 1.5f, 3};
    Vec3 eye = pullInFrontOfWalls({0, 2, -8}, hero, house);
    EXPECT_GT(eye.z, 0.0f) << "in front of the wall";
    EXPECT_LT(eye.z, hero.z) << "still behind the hero";
    // Nothing in the way, or the hero inside the walls: the camera stays.
    Vec3 clear{6, 2, -8};
    EXPECT_EQ(pullInFrontOfWalls(clear, {6, 1.5f, 3}, house), clear);
    EXPECT_EQ(pullInFrontOfWalls({0, 2, -8}, {0, 1.5f, -2}, house), (Vec3{0, 2, -8}));
}

}  // namespace
}  // namespace dw::client
