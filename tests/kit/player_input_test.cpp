// The player's character driven by input (move, turn, switch, fire) and the
// third-person camera that follows it and zooms.
#include <gtest/gtest.h>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using namespace dw;
using namespace dw::kit;

namespace {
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

TEST(PlayerInput, MovesTurnsSwitchesAndFiresFromInput) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kPlayer));
    h.step();
    Input& in = h.engine.input();
    auto* p = h.get<Character>("P");
    in.keyDown("w");
    h.run(1.0f);
    in.keyUp("w");
    EXPECT_NEAR(h.at("P")->position().z, 2.0f, 0.1f);
    EXPECT_NEAR(h.at("P")->position().x, 0.0f, 1e-3f);
    in.keyDown("2");
    h.step();
    in.keyUp("2");
    EXPECT_TRUE(h.at("P/pistola")->activeSelf());
    EXPECT_FALSE(h.at("P/MELEE")->activeSelf());
    in.keyDown("space");
    h.step();
    in.keyUp("space");
    EXPECT_FLOAT_EQ(h.get<Health>("E")->health, 65.0f);
    // Turning with "Mouse X" to face +x, then "Horizontal" strafes relative to the facing.
    in.setAxis("Mouse X", 30);  // 30 × 3 degrees
    h.step();
    EXPECT_NEAR(p->yaw(), 90.0f, 1e-3f);
    Vec3 before = h.at("P")->position();
    in.setHeldAxis("Vertical", 1);
    h.run(0.5f);
    in.setHeldAxis("Vertical", 0);
    EXPECT_NEAR(h.at("P")->position().x - before.x, 1.0f, 0.1f);
}

TEST(ThirdPersonCamera, ZoomNarrowsFieldOfViewByZoomAmountAndFollows) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kPlayer));
    h.step();
    auto* cam = h.get<Camera>("Cam");
    auto* tp = h.get<ThirdPersonCamera>("Cam");
    EXPECT_FLOAT_EQ(tp->zoomAmount, 10.0f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    h.engine.input().mouseDown(1, {0, 0});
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

