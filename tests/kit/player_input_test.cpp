// The player's character driven by input (move, turn, switch, fire) and the
// third-person camera that follows it and zooms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using namespace dw;
using namespace dw::kit;

namespace {
// The three weapons do different damage (50, 35, 60), so E's remaining health tells which one
// fired. E stands straight ahead of P along +z, in reach of the pistol but not of the melee
// weapon.
const char* kPlayer = R"({"objects": [
  {"name": "P", "tag": "Player", "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character", "moveSpeed": 2}, {"type": "Health"}, {"type": "Actor", "side": 1},
    {"type": "Arsenal", "weapons": ["P/MELEE", "P/pistola", "P/armagrande"], "current": 0},
    {"type": "PlayerInput"}],
   "children": [
    {"name": "MELEE", "components": [{"type": "Weapon", "kind": "melee", "damage": 50, "range": 1.5}]},
    {"name": "pistola", "components": [{"type": "Weapon", "kind": "pistol", "damage": 35, "range": 40, "rate": 3}]},
    {"name": "armagrande", "components": [{"type": "Weapon", "kind": "largeGun", "damage": 60, "range": 60, "rate": 1}]}]},
  {"name": "E", "position": [0, 0, 12], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health", "health": 100}, {"type": "Actor", "side": 2}]},
  {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 60}, {"type": "ThirdPersonCamera"}]}
]})";
}  // namespace

// Order matters here: the shot relies on the weapon switch before it and on P still facing E, so
// the turn has to come after.
TEST(PlayerInput, MovesTurnsSwitchesAndFiresFromInput) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kPlayer));
    h.step();
    Input& in = h.engine.input();
    auto* p = h.get<Character>("P");
    in.keyDown("w");
    // 60 frames at moveSpeed 2 make 2 m; x must stay near 0, as P has not turned yet.
    h.run(1.0f);
    in.keyUp("w");
    EXPECT_NEAR(h.at("P")->position().z, 2.0f, 0.1f);
    EXPECT_NEAR(h.at("P")->position().x, 0.0f, 1e-3f);
    in.keyDown("2");
    // The key is held across one step so that the frame sees it.
    h.step();
    in.keyUp("2");
    EXPECT_TRUE(h.at("P/pistola")->activeSelf());
    EXPECT_FALSE(h.at("P/MELEE")->activeSelf());
    in.keyDown("space");
    h.step();
    in.keyUp("space");
    // 100 minus the pistol's 35, with E now about 10 m away.
    EXPECT_FLOAT_EQ(h.get<Health>("E")->health, 65.0f);
    // Turning with "Mouse X" to face +x, then "Horizontal" strafes relative to the facing.
    in.setAxis("Mouse X", 30);  // 30 × 3 degrees
    h.step();
    EXPECT_NEAR(p->yaw(), 90.0f, 1e-3f);
    Vec3 before = h.at("P")->position();
    // After the 90 degree turn forward is +x, so half a second at 2 m/s shows up as 1 m in x.
    in.setHeldAxis("Vertical", 1);
    h.run(0.5f);
    in.setHeldAxis("Vertical", 0);
    EXPECT_NEAR(h.at("P")->position().x - before.x, 1.0f, 0.1f);
}

// The camera finds its place from P without any link in the scene text.
TEST(ThirdPersonCamera, ZoomNarrowsFieldOfViewByZoomAmountAndFollows) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kPlayer));
    h.step();
    auto* cam = h.get<Camera>("Cam");
    auto* tp = h.get<ThirdPersonCamera>("Cam");
    // A default, as the scene leaves it out; it gives 60 - 10 = 50 below.
    EXPECT_FLOAT_EQ(tp->zoomAmount, 10.0f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    h.engine.input().mouseDown(1, {0, 0});
    // The zoom lasts while button 1 is held, and one step is enough to apply or undo it.
    h.step();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50.0f);
    h.engine.input().mouseUp(1, {0, 0});
    h.step();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    // Behind the player (facing +z) and above.
    Vec3 c = h.at("Cam")->position();
    EXPECT_LT(c.z, h.at("P")->position().z - 3.0f);
    EXPECT_GT(c.y, 1.0f);
}


namespace {
// A hero facing +z, an enemy ahead and a little to the right, and a wall that
// the cases put between them or not.
std::string aimScene(float enemyX, float enemyZ, bool wall) {
    std::string s = R"({"objects": [
  {"name": "P", "tag": "Player", "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health"}, {"type": "Actor", "side": 1}, {"type": "PlayerInput"}]},
  {"name": "E", "position": [)" + std::to_string(enemyX) + ", 0, " + std::to_string(enemyZ) + R"(], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character", "moveSpeed": 0}, {"type": "Health"}, {"type": "Actor", "side": 2}]})";
    if (wall)
        s += R"(, {"name": "Wall", "position": [0, 1, 5], "components": [
    {"type": "Collider", "shape": "box", "size": [6, 3, 0.4]}]})";
    return s + "]}";
}
}  // namespace

TEST(AimAssist, LeansTowardsTheNearestEnemyInTheConeAndInSightOnlyWhenAsked) {
    struct Case { const char* what; float x, z; bool wall, assist; bool pulls; };
    const Case cases[] = {
        {"an enemy 5 degrees off, in sight", 0.87f, 10, false, true, true},
        {"the same enemy with a mouse", 0.87f, 10, false, false, false},
        {"the same enemy behind a wall", 0.87f, 10, true, true, false},
        {"an enemy 30 degrees off, outside the cone", 5.77f, 10, false, true, false},
        {"an enemy beyond the range", 1.0f, 45, false, true, false},
    };
    for (const Case& c : cases) {
        dwtest::Headless h;
        ASSERT_TRUE(h.load(aimScene(c.x, c.z, c.wall))) << c.what;
        h.engine.input().aimAssist = c.assist;
        h.step();
        h.run(0.5f);
        const float yaw = h.get<Character>("P")->yaw();
        const float toEnemy = std::atan2(c.x, c.z) * kRad2Deg;
        if (c.pulls) {
            EXPECT_GT(yaw, 0.5f) << c.what;
            EXPECT_LE(yaw, toEnemy + 0.01f) << c.what << ": it never turns past the enemy";
        } else {
            EXPECT_NEAR(yaw, 0.0f, 1e-4f) << c.what;
        }
    }
}

TEST(AimAssist, SlowsAFingersTurnNearTheTargetAndLetsItTurnAway) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(aimScene(0.0f, 10, false)));
    Input& in = h.engine.input();
    in.aimAssist = true;
    h.step();
    auto* p = h.get<Character>("P");
    in.setAxis("Mouse X", 1);  // 3 degrees asked, on target
    h.step();
    const float slowed = p->yaw();
    EXPECT_GT(slowed, 0.0f);
    EXPECT_LT(slowed, 3.0f * 0.8f) << "the turn is slowed while on the enemy";
    // A drag well away leaves the cone; out of it the finger turns at full speed.
    in.setAxis("Mouse X", 20);
    h.step();
    const float out = p->yaw();
    EXPECT_GT(out, 12.0f);
    in.setAxis("Mouse X", 20);
    h.step();
    EXPECT_NEAR(p->yaw() - out, 60.0f, 1e-3f);
}

TEST(ThirdPersonCamera, SpringArmPullsInBeforeObstaclesAndEasesBackOut) {
    // The player faces +z; the camera hangs 6 m behind and 2.5 m up, looking at 1.5 m.
    struct Case { const char* what; const char* obstacle; float maxArm; };
    const Case cases[] = {
        {"open ground", "", 99},
        {"a tree trunk right behind", R"({"name": "O", "position": [0, 2, -2], "components": [
            {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 6, "center": [0, 0, 0]}]})", 1.8f},
        {"a house wall further back", R"({"name": "O", "position": [0, 2, -4.5], "components": [
            {"type": "Collider", "shape": "box", "size": [8, 5, 0.5]}]})", 4.3f},
        {"a body lying behind", R"({"name": "O", "position": [0, 1.8, -3], "components": [
            {"type": "Collider", "shape": "box", "size": [1, 0.8, 2]}]})", 3.1f},
        {"a trigger only (a pickup's zone)", R"({"name": "O", "position": [0, 2, -2], "components": [
            {"type": "Collider", "shape": "sphere", "radius": 1.5, "isTrigger": true}]})", 99},
    };
    for (const Case& c : cases) {
        std::string scene = R"({"objects": [
          {"name": "P", "tag": "Player", "components": [
            {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "Character"}, {"type": "Actor", "side": 1}]},
          {"name": "Cam", "components": [{"type": "Camera"}, {"type": "ThirdPersonCamera"}]})";
        if (*c.obstacle) scene += std::string(",") + c.obstacle;
        scene += "]}";
        dwtest::Headless h;
        ASSERT_TRUE(h.load(scene)) << c.what;
        h.step(2);
        auto* tp = h.get<ThirdPersonCamera>("Cam");
        const float full = std::sqrt(6.0f * 6.0f + 1.0f);
        if (c.maxArm > 50) {
            EXPECT_NEAR(tp->armLength(), full, 1e-3f) << c.what;
            continue;
        }
        EXPECT_LT(tp->armLength(), c.maxArm) << c.what;
        EXPECT_GE(tp->armLength(), 0.6f - 1e-4f) << c.what;
        // Nothing solid between what the camera looks at and the camera.
        const Vec3 look{0, 1.5f, 0}, eye = h.at("Cam")->position();
        const Vec3 d = eye - look;
        EXPECT_FALSE(h.engine.physics().raycast(*h.engine.scene(), {look, d.normalized()}, d.length(), false,
                                                h.at("P")))
            << c.what;
        // The obstacle goes: the arm eases out, not at once, and reaches its length.
        const float in = tp->armLength();
        h.at("O")->setActive(false);
        h.step();
        EXPECT_GT(tp->armLength(), in) << c.what;
        EXPECT_LT(tp->armLength(), full - 0.1f) << c.what;
        h.run(3.0f);
        EXPECT_NEAR(tp->armLength(), full, 0.05f) << c.what;
    }
}
