// The zone ring: the points of the drawn ellipse, its construction forms, and
// the shrinking after the first press, on the battle scene and a small fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "engine/core/components.h"
#include "game/world/ChangeCircle.h"
#include "game/world/WorldCircle.h"
#include "tests/support/played.h"

using dw::game::ChangeCircle;
using dw::game::WorldCircle;

namespace {

// The ring lies flat, so y must be 0, while x and z get a tolerance of 0.01 because callers pass
// values rounded to two decimals.
void expectPoint(dw::Vec3 p, float x, float z) {
    EXPECT_NEAR(p.x, x, 0.01f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_NEAR(p.z, z, 0.01f);
}

// Point i lies at angle 20 + i * 360 / segments, with x = sin * first radius and z = cos * second.
// For four segments the angles are 20, 110, 200, 290 and 380, so the fifth point falls on the
// first and closes the ring.
TEST(WorldCircle, FourSegmentsOfRadiusTenStartAtTwentyDegreesAndClose) {
    dw::LineRenderer lr;
    // Set to true first, so that the check below proves the constructor clears it; the points are
    // then relative to the ring's object.
    lr.useWorldSpace = true;
    WorldCircle c(&lr, 4, 10.0f, 10.0f);
    ASSERT_EQ(lr.positionCount(), 5);
    EXPECT_FALSE(lr.useWorldSpace);
    expectPoint(lr.points[0], 3.42f, 9.40f);
    expectPoint(lr.points[1], 9.40f, -3.42f);
    expectPoint(lr.points[2], -3.42f, -9.40f);
    expectPoint(lr.points[3], -9.40f, 3.42f);
    expectPoint(lr.points[4], 3.42f, 9.40f);
}

TEST(WorldCircle, ConstructionFormsAndRedraws) {
    dw::LineRenderer a, b, c, d;
    WorldCircle ca(&a);
    WorldCircle cb(&b, 8);
    WorldCircle cc(&c, 6, dw::Vec2{3.0f, 7.0f});
    WorldCircle cd(&d, 3, 2.0f, 4.0f);
    // Forms that leave out values get 256 segments and radii of 5. The tuples hold pointers, so
    // the checks read the original objects and not copies.
    for (auto [lr, circle, segments, x, y] : {std::tuple{&a, &ca, 256, 5.0f, 5.0f}, std::tuple{&b, &cb, 8, 5.0f, 5.0f},
                                              std::tuple{&c, &cc, 6, 3.0f, 7.0f}, std::tuple{&d, &cd, 3, 2.0f, 4.0f}}) {
        ASSERT_EQ(lr->positionCount(), segments + 1);
        EXPECT_EQ(circle->radii().x, x);
        EXPECT_EQ(circle->radii().y, y);
        float s = std::sin(20.0f * dw::kPi / 180.0f), co = std::cos(20.0f * dw::kPi / 180.0f);
        // Unequal radii show which axis each one scales: for 3 and 7 the first point is about
        // (1.03, 6.58).
        expectPoint(lr->points.front(), s * x, co * y);
        expectPoint(lr->points.back(), s * x, co * y);  // closed
    }
    // A redraw keeps the stored segment count: a smaller point count takes only the first points.
    cb.Draw(2, dw::Vec2{1.0f, 1.0f});
    EXPECT_EQ(b.positionCount(), 3);
    EXPECT_EQ(cb.segments(), 8);
    EXPECT_EQ(cb.radii().x, 1.0f);
    // The angle step is 360 / 8 from the stored count, not 360 / 2 from the argument. The last of
    // the three points is therefore at 20 + 90 = 110 degrees, and the line stays an open arc.
    float step = 45.0f * dw::kPi / 180.0f, start = 20.0f * dw::kPi / 180.0f;
    expectPoint(b.points[2], std::sin(start + 2 * step), std::cos(start + 2 * step));
}

TEST(WorldCircle, ZeroSegmentsDrawOnePointAndNegativeNone) {
    dw::LineRenderer a, b;
    // The point count is segments + 1 and never below zero: 0 gives the single starting point, and
    // -3 gives none rather than -2.
    WorldCircle ca(&a, 0, 10.0f, 10.0f);
    ASSERT_EQ(a.positionCount(), 1);
    expectPoint(a.points[0], 3.42f, 9.40f);
    WorldCircle cb(&b, -3, 10.0f, 10.0f);
    EXPECT_EQ(b.positionCount(), 0);
    WorldCircle none(nullptr, 4, 1.0f, 1.0f);  // no renderer: nothing to draw into
    EXPECT_EQ(none.radii().x, 1.0f);
}

// A ring in a battle scene or in a scene of the test's, stepped at 50 frames a second.
struct RingScene : dwtest::Played {
    // These point into the loaded scene and are not owned; bind() fills them after a load.
    ChangeCircle* ring = nullptr;
    dw::LineRenderer* line = nullptr;
    dw::SceneObject* wall = nullptr;
    explicit RingScene(const std::string& scene) {
        // Written before the load, so the value is in the store by the time the scene's objects
        // are created.
        store().setInt("hero", 1);
        std::string err;
        if (!engine().loadSceneNow(scene, &err)) ADD_FAILURE() << err;
        bind();
    }
    RingScene(const std::string& name, const std::string& json) {
        EXPECT_TRUE(loadText(name, json));
        bind();
    }
    // A void function of its own because ASSERT_NE returns on failure in a way a constructor does
    // not allow. When no ring is found, line and wall stay null.
    void bind() {
        frameTime = 0.02f;
        ring = engine().scene()->findComponentOf<ChangeCircle>();
        ASSERT_NE(ring, nullptr);
        line = ring->object()->getComponent<dw::LineRenderer>();
        wall = engine().scene()->findWithTag("ZoneWall");
    }
    // Equals the radius only while both radii are the same; for an ellipse of 10 by 20 the first
    // point is about 19.1 from the centre.
    float radiusDrawn() const {
        dw::Vec3 p = line->points[0];
        return std::sqrt(p.x * p.x + p.z * p.z);
    }
    void press() { engine().input().mouseDown(0, {640, 360}); }
};

TEST(ChangeCircle, BattleRingWaitsForTheFirstPressThenShrinksOnePercentPerFrameAtFifty) {
    for (const char* scene : {"gameplay", "gameplayzombie"}) {
        RingScene r(scene);
        ASSERT_NE(r.wall, nullptr) << scene;
        EXPECT_EQ(r.ring->ZoneWall.get(), r.wall);
        const float start = r.ring->XRadius;
        EXPECT_EQ(r.line->positionCount(), r.ring->Segments + 1);
        EXPECT_NEAR(r.radiusDrawn(), start, 1e-3f);
        // Ten seconds without a press must change nothing, so time alone does not start the zone.
        r.step(500);
        EXPECT_FALSE(r.ring->Shrinking);
        EXPECT_EQ(r.ring->XRadius, start);
        // The wall's x and z scale is the radius / 100, and its height stays at 1.
        EXPECT_FLOAT_EQ(r.wall->localScale().x, start * 0.01f);
        EXPECT_FLOAT_EQ(r.wall->localScale().y, 1.0f);

        r.press();
        // The frame that sees the press already shrinks once, hence 0.99 of the start and not the
        // full radius.
        r.step();
        EXPECT_TRUE(r.ring->Shrinking);
        float prev = r.ring->XRadius;
        EXPECT_NEAR(prev, start * 0.99f, 1e-4f);
        // Each frame is compared with the one before, so rounding errors do not add up. After
        // these 50 frames the ring is at about 0.6 of its starting radius.
        for (int i = 0; i < 50; ++i) {
            r.step();  // no further press needed
            EXPECT_NEAR(r.ring->XRadius, prev * 0.99f, 1e-4f);
            prev = r.ring->XRadius;
        }
        // The drawn line and the wall must match the radius of the same frame, not lag one behind.
        EXPECT_NEAR(r.radiusDrawn(), prev, 1e-3f);
        EXPECT_FLOAT_EQ(r.wall->localScale().x, prev * 0.01f);
        EXPECT_FLOAT_EQ(r.wall->localScale().z, prev * 0.01f);
    }
}

TEST(ChangeCircle, AnEllipseBecomesACircleOnTheFirstShrinkingFrame) {
    RingScene r("ring", R"({"objects": [
        {"name": "Wall", "tag": "ZoneWall"},
        {"name": "Ring", "components": [{"type": "LineRenderer"},
            {"type": "ChangeCircle", "Segments": 4, "XRadius": 10, "YRadius": 20}]}]})");
    // Before the press both radii count: z is 20 * cos 20 = 18.79.
    expectPoint(r.line->points[0], 3.42f, 18.79f);  // the starting ellipse
    r.press();
    r.step();
    float x = r.ring->XRadius;
    EXPECT_NEAR(x, 9.9f, 1e-4f);
    // Both axes now use XRadius, 10 * 0.99 = 9.9, so the point jumps to about (3.39, 9.30);
    // shrinking YRadius by itself would have left z near 18.6.
    expectPoint(r.line->points[0], std::sin(20.0f * dw::kPi / 180.0f) * x, std::cos(20.0f * dw::kPi / 180.0f) * x);
}

}  // namespace
