// Enemy behaviour: raiders go for the nearest hostile structure, hunters for
// bodies, escorts follow their leader and shoot what comes in reach.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using namespace dw;
using namespace dw::kit;

namespace {
const char* kField = R"({"objects": [
  {"name": "House", "position": [0, 0, 0], "components": [
    {"type": "Character", "structure": true, "radius": 2}, {"type": "Health", "health": 1000, "maxHealth": 1000},
    {"type": "Actor", "side": 1}]},
  {"name": "Hero", "tag": "Player", "position": [30, 0, 0], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health"}, {"type": "Actor", "side": 1}]},
  {"name": "Raider", "position": [0, 0, 10], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character", "moveSpeed": 2}, {"type": "Health"}, {"type": "Actor", "side": 2},
    {"type": "Arsenal", "weapons": ["Raider/claw"]}, {"type": "EnemyBehaviour", "mode": "raider"}],
   "children": [{"name": "claw", "components": [{"type": "Weapon", "kind": "melee", "damage": 10, "range": 1, "rate": 1}]}]},
  {"name": "Hunter", "position": [8, 0, 0], "components": [
    {"type": "Character", "moveSpeed": 2}, {"type": "Health"}, {"type": "Actor", "side": 2},
    {"type": "Arsenal", "weapons": ["Hunter/claw"]}, {"type": "EnemyBehaviour", "mode": "hunter"}],
   "children": [{"name": "claw", "components": [{"type": "Weapon", "kind": "melee", "damage": 1, "range": 1, "rate": 1}]}]},
  {"name": "Support", "position": [40, 0, 0], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character", "moveSpeed": 3}, {"type": "Health"}, {"type": "Actor", "side": 1},
    {"type": "Arsenal", "weapons": ["Support/gun"]}, {"type": "EnemyBehaviour", "mode": "escort", "followDistance": 3}],
   "children": [{"name": "gun", "components": [{"type": "Weapon", "kind": "pistol", "damage": 5, "range": 15, "rate": 2}]}]}
]})";
}  // namespace

TEST(EnemyBehaviour, RaiderGoesForNearestHostileStructureHunterIgnoresIt) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kField));
    h.run(8.0f);
    // The raider walked to the house (nearest hostile) and struck it, never entering its footprint.
    Vec3 r = h.at("Raider")->position();
    float d = std::sqrt(r.x * r.x + r.z * r.z);
    EXPECT_GE(d, 2.5f - 0.05f);
    EXPECT_LE(d, 2.5f + 1.2f);
    EXPECT_LT(h.get<Health>("House")->health, 1000.0f);
    // The hunter did not hit the house: it went for a hostile body (the raider or the hero).
    auto* hunter = h.get<EnemyBehaviour>("Hunter");
    ASSERT_NE(hunter->target(), nullptr);
    EXPECT_FALSE(hunter->target()->structure);
}

TEST(EnemyBehaviour, EscortFollowsLeaderAndShootsEnemiesInReach) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kField));
    h.get<Character>("Hunter")->alive = false;  // keep the field quiet
    h.run(6.0f);
    Vec3 s = h.at("Support")->position(), l = h.at("Hero")->position();
    float d = std::sqrt((s.x - l.x) * (s.x - l.x) + (s.z - l.z) * (s.z - l.z));
    EXPECT_LE(d, 3.2f);
    EXPECT_EQ(h.get<Arsenal>("Support")->shots, 0);  // nothing hostile within 15 m
    // An enemy walks up: it is shot.
    h.at("Raider")->setPosition({l.x - 8, 0, l.z});
    h.get<EnemyBehaviour>("Raider")->enabled = false;
    h.run(1.0f);
    EXPECT_GT(h.get<Arsenal>("Support")->hits, 0);
    EXPECT_LT(h.get<Health>("Raider")->health, 100.0f);
}

