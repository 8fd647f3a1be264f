// The shadow map's light frame covers the disc round the focus and stays put
// while the focus moves less than a texel; fog is thick by the map's edge.
#include <gtest/gtest.h>

#include <cmath>

#include "client/world_look.h"

namespace dw::client {
namespace {

TEST(WorldLook, ShadowFrameCoversTheFocusAndSnapsToTexels) {
    const Vec3 sun = Vec3{0.45f, 0.7f, 0.4f}.normalized();
    const Vec3 focus{17, 0, 20};
    Mat4 m = shadowMatrix(sun, focus, 30, 1024);
    for (Vec3 p : {focus, focus + Vec3{20, 0, 0}, focus + Vec3{0, 0, -20}, focus + Vec3{0, 8, 0}}) {
        Vec3 c = m.transformPoint(p);
        EXPECT_LT(std::fabs(c.x), 1.0f);
        EXPECT_LT(std::fabs(c.y), 1.0f);
        EXPECT_GT(c.z, -1.0f);
        EXPECT_LT(c.z, 1.0f);
    }
    // Higher up is nearer the light.
    EXPECT_LT(m.transformPoint(focus + Vec3{0, 5, 0}).z, m.transformPoint(focus).z);
    // A hundredth of a texel later the frame is the same; a few texels later it moved.
    const float texel = 60.0f / 1024;
    Mat4 a = shadowMatrix(sun, focus + Vec3{texel * 0.01f, 0, 0}, 30, 1024);
    Vec3 p{10, 1, 12};
    Vec3 pm = m.transformPoint(p), pa = a.transformPoint(p);
    EXPECT_NEAR(pm.x, pa.x, 1e-5f);
    EXPECT_NEAR(pm.y, pa.y, 1e-5f);
    Mat4 b = shadowMatrix(sun, focus + Vec3{texel * 5, 0, 0}, 30, 1024);
    EXPECT_GT(std::fabs(b.transformPoint(p).x - pm.x), 1e-4f);
}

TEST(WorldLook, FogHidesTheEdgeOfTheMap) {
    Atmosphere day = atmosphereFor({0.55f, 0.62f, 0.78f, 1}, 120);
    float d = (120 - day.fogStart) * day.fogDensity;
    EXPECT_GT(1 - std::exp(-d * d), 0.9f);
    d = std::max(0.0f, 30 - day.fogStart) * day.fogDensity;
    EXPECT_LT(1 - std::exp(-d * d), 0.1f) << "the fight stays clear";
    EXPECT_GT(day.sunDir.y, atmosphereFor({0.32f, 0.3f, 0.36f, 1}, 120).sunDir.y) << "dusk has a lower sun";
}

}  // namespace
}  // namespace dw::client
