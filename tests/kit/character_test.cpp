// The kit's characters: the death entry (once, when health crosses zero),
// health and its regeneration, and bodies: gravity, landing, pushing apart.
#include <gtest/gtest.h>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using namespace dw;
using namespace dw::kit;

namespace {

// Counts the death entries and the deaths its listeners hear of.
class ProbeCharacter : public Character {
    DW_COMPONENT(ProbeCharacter)
public:
    int entries = 0;
    static void describe(ScriptInfo<ProbeCharacter>& s) { s.inherit<Character>(); }
    void deathEntry() override {
        ++entries;
        Character::deathEntry();
    }
};
class ProbeListener : public Component, public DeathListener {
    DW_COMPONENT(ProbeListener)
public:
    int told = 0;
    void onCharacterDeath(Character&) override { ++told; }
};

}  // namespace
DW_REGISTER(ProbeCharacter);
DW_REGISTER(ProbeListener);

namespace {

// One character that counts its death entries and what its listeners hear.
const char* kOne = R"({"objects": [
  {"name": "A", "position": [0, 0, 0], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "ProbeCharacter"}, {"type": "ProbeListener"},
    {"type": "Health", "health": 10, "maxHealth": 10},
    {"type": "Actor", "side": 1},
    {"type": "Animation", "clips": ["idle", "death"]}]}
]})";

}  // namespace

TEST(CharacterDeath, EntryRunsOnceWhenHealthCrossesZeroAndHandlingOnlyOnce) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kOne));
    h.step();
    auto* a = h.get<ProbeCharacter>("A");
    auto* hp = h.get<Health>("A");
    auto* told = h.get<ProbeListener>("A");
    ASSERT_TRUE(a && hp && told);

    EXPECT_TRUE(hp->takeDamage(6));
    EXPECT_EQ(a->entries, 0);
    EXPECT_TRUE(a->alive);
    EXPECT_TRUE(hp->takeDamage(4));  // exactly 0 counts
    EXPECT_EQ(a->entries, 1);
    EXPECT_FALSE(a->alive);
    EXPECT_EQ(told->told, 1);
    EXPECT_EQ(h.get<Animation>("A")->current, "death");

    EXPECT_FALSE(hp->takeDamage(5));  // a dead body ignores hits
    EXPECT_FLOAT_EQ(hp->health, 0.0f);
    a->deathEntry();                  // called again: the handling does nothing
    EXPECT_EQ(a->entries, 2);
    EXPECT_EQ(told->told, 1);
    EXPECT_EQ(h.get<Animation>("A")->playCount, 1);
}

TEST(CharacterDeath, HitOnHealthAlreadyAtZeroIsNoEntry) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kOne));
    h.step();
    auto* hp = h.get<Health>("A");
    hp->health = 0;  // alive with 0 (never crossed by a hit)
    hp->regeneration = 0;
    EXPECT_TRUE(hp->takeDamage(3));
    EXPECT_EQ(h.get<ProbeCharacter>("A")->entries, 0);
    EXPECT_TRUE(h.get<ProbeCharacter>("A")->alive);
}

TEST(CharacterHealth, RegenerationIsClampedToMaximumOnlyWhileAlive) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kOne));
    h.step();
    auto* hp = h.get<Health>("A");
    hp->maxHealth = 100;
    hp->health = 95;
    hp->regeneration = 10;
    h.run(0.25f);
    EXPECT_NEAR(hp->health, 97.5f, 0.05f);
    h.run(1.0f);
    EXPECT_FLOAT_EQ(hp->health, 100.0f);
    hp->health = 300;  // above the maximum: clamped in the next step
    h.step();
    EXPECT_FLOAT_EQ(hp->health, 100.0f);

    EXPECT_TRUE(hp->takeDamage(150));
    EXPECT_FALSE(hp->isAlive());
    hp->health = 300;  // dead: neither regenerated nor clamped
    h.run(1.0f);
    EXPECT_FLOAT_EQ(hp->health, 300.0f);
}

namespace {
const char* kBodies = R"({"objects": [
  {"name": "Drop", "position": [0, 10, 0], "components": [{"type": "Character", "gravity": 10}]},
  {"name": "A", "position": [5, 0, 0], "components": [{"type": "Character"}]},
  {"name": "B", "position": [5, 0, 0.2], "components": [{"type": "Character"}]},
  {"name": "Wall", "position": [-5, 0, 0], "components": [{"type": "Character", "structure": true, "radius": 2}]},
  {"name": "C", "position": [-5, 0, 6], "components": [{"type": "Character", "moveSpeed": 4}]}
]})";
}  // namespace

TEST(CharacterBody, FallsWithGravityToGroundAndBodiesArePushedApartAndOutOfStructures) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(kBodies));
    h.step();
    h.run(1.30f);  // sqrt(2·10/10) ≈ 1.41 s to land
    EXPECT_GT(h.at("Drop")->position().y, 0.0f);
    h.run(0.2f);
    EXPECT_FLOAT_EQ(h.at("Drop")->position().y, 0.0f);
    EXPECT_TRUE(h.get<Character>("Drop")->grounded());

    Vec3 a = h.at("A")->position(), b = h.at("B")->position();
    EXPECT_GE(distance(a, b), 0.95f);  // two bodies of radius 0.5

    auto* c = h.get<Character>("C");
    c->setMove({0, 0, -1});
    h.run(3.0f);
    Vec3 p = h.at("C")->position();
    EXPECT_GE(distance(p, Vec3{-5, 0, 0}), 2.5f - 0.01f);  // stopped at the wall's footprint
}

