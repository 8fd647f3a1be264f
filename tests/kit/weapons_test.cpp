// The kit's weapons: hit-scan shots and melee strikes, their reach, their rate,
// and no harm to allies.
#include <gtest/gtest.h>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using namespace dw;
using namespace dw::kit;

namespace {

// A target and a shooter 10 m away holding a knife and a pistol.
const char* kRange = R"({"objects": [
  {"name": "A", "position": [0, 0, 0], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health", "health": 10, "maxHealth": 10}, {"type": "Actor", "side": 1}]},
  {"name": "B", "position": [0, 0, 10], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health"}, {"type": "Actor", "side": 2},
    {"type": "Arsenal", "weapons": ["B/knife", "B/pistol"], "current": 1}],
   "children": [
    {"name": "knife", "components": [{"type": "Weapon", "kind": "melee", "damage": 4, "range": 1, "rate": 2}]},
    {"name": "pistol", "components": [{"type": "Weapon", "kind": "pistol", "damage": 3, "range": 20, "rate": 2}]}]}
]})";

}  // namespace

TEST(Weapons, HitScanDamagesEnemiesInRangeOnlyAndRespectsRate) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kRange));
    h.step();
    auto* b = h.get<Character>("B");
    auto* arsenal = h.get<Arsenal>("B");
    auto* hpA = h.get<Health>("A");
    // B faces A (towards -z).
    b->setYaw(180);
    h.step();
    EXPECT_TRUE(h.at("B/pistol")->activeSelf());
    EXPECT_FALSE(h.at("B/knife")->activeSelf());
    EXPECT_TRUE(arsenal->attack(b->facing()));
    EXPECT_FLOAT_EQ(hpA->health, 7.0f);
    EXPECT_FALSE(arsenal->attack(b->facing()));  // rate 2: not again in the same frame
    h.run(0.55f);
    // A shot that passes beside A hits nothing.
    EXPECT_FALSE(arsenal->attack(Vec3{1, 0, -1}));
    h.run(0.55f);
    // An ally in the line of fire takes nothing.
    h.get<Actor>("A")->side = 2;
    h.step();
    EXPECT_FALSE(arsenal->attack(b->facing()));
    EXPECT_FLOAT_EQ(hpA->health, 7.0f);
    h.get<Actor>("A")->side = 1;
    // Out of range.
    h.at("A")->setPosition({0, 0, -30});
    h.run(0.55f);
    EXPECT_FALSE(arsenal->attack(b->facing()));
    EXPECT_FLOAT_EQ(hpA->health, 7.0f);
}

TEST(Weapons, MeleeStrikesTheEnemyInReachInFront) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kRange));
    h.at("B")->setPosition({0, 0, 1.5f});
    h.step();
    auto* b = h.get<Character>("B");
    auto* arsenal = h.get<Arsenal>("B");
    arsenal->equip(0);
    EXPECT_TRUE(h.at("B/knife")->activeSelf());
    EXPECT_FALSE(h.at("B/pistol")->activeSelf());
    b->setYaw(0);  // facing away from A
    h.step();
    EXPECT_FALSE(arsenal->attack({}));
    b->setYaw(180);
    h.run(0.6f);
    EXPECT_TRUE(arsenal->attack({}));
    EXPECT_FLOAT_EQ(h.get<Health>("A")->health, 6.0f);
}

