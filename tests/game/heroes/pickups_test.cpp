// Prizes and healing contacts on small inline scenes (the prize is the match's
// real template): what each kind grants, who collects it, its fall and removal;
// the heal object's contact and its pulse.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/components.h"
#include "engine/core/ui.h"
#include "game/heroes/HealPulse.h"
#include "game/heroes/premio.h"
#include "game/match/KitHealth.h"
#include "tests/support/headless.h"

using dw::game::HealPulse;
using dw::game::KitHealth;
using dw::game::premio;

namespace {

// Puts a prize or a healing trigger near capsule colliders and moves the bodies by hand, so that
// position alone decides who touches what. The usual path is to load() a scene, step() once with
// the bodies apart, teleport one with moveTo() and step() again, so that the contact is noticed
// before the store or KitHealth is checked. The healing tests get their contact by switching the
// trigger on instead.
struct Pickups : dwtest::HeadlessTest {
    void moveTo(const std::string& p, dw::Vec3 v) { at(p)->setPosition(v); }
};

const char* kPrizeScene = R"({"objects": [
  {"name": "Prize", "template": "wave_prize", "position": [0, 0.6, 0]},
  {"name": "Hero", "tag": "Player", "position": [10, 0, 0],
   "components": [{"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}]},
  {"name": "Ally", "tag": "suport", "position": [-10, 0, 0],
   "components": [{"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}]}
]})";

TEST(PrizeKinds, StarsScoreAndPotionsByKind) {
    using P = premio::Prize;
    const P expected[] = {P::Star, P::Score, P::Score, P::Star, P::Potion, P::Potion, P::Star, P::Elixir};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(premio::prizeOf(k), expected[k]) << k;
    EXPECT_EQ(premio::prizeOf(-1), P::None);
    EXPECT_EQ(premio::prizeOf(8), P::None);
}

TEST_F(Pickups, APrizeDrawsOneOfSevenKindsAndShowsOnlyThatModel) {
    std::set<int> drawn;
    for (uint64_t seed = 1; seed <= 80; ++seed) {
        // The draw happens during load(), as escolha is read with no step() between, so the seed
        // has to be set first. Fixed seeds also make the set of drawn kinds the same on each run.
        engine.random().setSeed(seed);
        ASSERT_TRUE(load(kPrizeScene));
        auto* p = at("Prize")->getComponent<premio>();
        ASSERT_GE(p->escolha, 0);
        ASSERT_LE(p->escolha, 6);
        drawn.insert(p->escolha);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(shown("Prize/Kind" + std::to_string(k)), k == p->escolha);
    }
    EXPECT_EQ(drawn.size(), 7u);
}

TEST_F(Pickups, ThePlayerCollectsAScorePrizeWhichGoesTwoSecondsLater) {
    ASSERT_TRUE(load(kPrizeScene));
    auto* p = at("Prize")->getComponent<premio>();
    // The kind was drawn at random, so it is swapped by hand: the drawn model goes off while
    // escolha still names it, then kind 2 takes its place.
    at("Prize/Kind" + std::to_string(p->escolha))->setActive(false);
    p->escolha = 2;
    at("Prize/Kind2")->setActive(true);
    store.setInt("score", 140);
    step();
    // Neither a support hero nor anything untagged collects it.
    moveTo("Ally", {0, 0, 0});
    step(2);
    EXPECT_EQ(store.getInt("score"), 140);
    EXPECT_FALSE(shown("Prize/Hit"));
    moveTo("Hero", {0, 0, 0});
    step();
    EXPECT_EQ(store.getInt("score"), 165);
    EXPECT_FALSE(shown("Prize/Kind2"));
    EXPECT_TRUE(shown("Prize/Hit"));
    // Kept as a reference because the object goes away later; it turns false once the prize is
    // gone.
    dw::ObjRef prize(at("Prize"));
    // A second entry within the 2 s grants again (nothing in the prize stops it).
    run(0.5);
    moveTo("Hero", {10, 0, 0});
    step(2);
    moveTo("Hero", {0, 0, 0});
    step();
    EXPECT_EQ(store.getInt("score"), 190);
    // The removal counts from the first contact: 0.5 s, three frames and 1.4 s stay under 2 s, and
    // the next 0.2 s passes it. Had the second contact restarted the 2 s, the prize would still be
    // there at the end.
    run(1.4);
    EXPECT_TRUE(prize);
    run(0.2);
    EXPECT_FALSE(prize);
}

TEST_F(Pickups, PrizeGrantsAreTheCopyPlusTheKindAndPodeOneBlocksThem) {
    struct Case { int kind; const char* key; int before; int after; };
    // Score prizes add 25, as 10 becomes 35, while stars and potions add 1 to their own keys; 99
    // to 100 shows no cap at 99.
    const Case cases[] = {{0, "star", 7, 8}, {3, "star", 0, 1}, {1, "score", 10, 35}, {4, "saude", 0, 1},
                          {5, "saude", 2, 3}, {6, "star", 99, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(load(kPrizeScene));
        auto* p = at("Prize")->getComponent<premio>();
        p->escolha = c.kind;
        store.setInt(c.key, c.before);
        step();
        moveTo("Hero", {0, 0, 0});
        step();
        EXPECT_EQ(store.getInt(c.key), c.after);
    }
    ASSERT_TRUE(load(kPrizeScene));
    auto* p = at("Prize")->getComponent<premio>();
    p->pode = 1;
    p->escolha = 1;
    store.setInt("score", 5);
    step();
    moveTo("Hero", {0, 0, 0});
    step(3);
    EXPECT_EQ(store.getInt("score"), 5);
    EXPECT_FALSE(shown("Prize/Hit"));
}

TEST_F(Pickups, APrizePlacedInTheAirFallsWithinReach) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Prize", "template": "wave_prize", "position": [0, 9.5, 0]}]})"));
    run(2.0);
    // The prize drops 8.9 units to 0.6, inside the 0 to 1.8 that a hero's capsule spans in the
    // prize scene.
    EXPECT_NEAR(at("Prize")->position().y, 0.6f, 1e-4);
}

// Heal is a child of Hero and its sphere overlaps the hero's capsule, so switching it on is itself
// the contact. maxHealth 700 leaves room for two heals of 200 from 100, which end at 500.
const char* kHealScene = R"({"objects": [
  {"name": "Hero", "tag": "Player",
   "components": [{"type": "KitHealth", "tipo": 1, "cura": "Hero/cura", "health": 100, "maxHealth": 700},
                  {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}],
   "children": [{"name": "cura", "active": false},
                {"name": "Heal", "tag": "saude", "active": false, "position": [0, 0.9, 0],
                 "components": [{"type": "Collider", "shape": "sphere", "radius": 0.6, "isTrigger": true},
                                {"type": "colisorcura", "cura1": "Hero/Heal"},
                                {"type": "HealPulse", "lifetime": 0.5}]}]},
  {"name": "Ally", "tag": "suport", "position": [20, 0, 0],
   "components": [{"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}]},
  {"name": "Other", "tag": "Untagged", "position": [-20, 0, 0],
   "components": [{"type": "Collider", "shape": "sphere", "radius": 0.5, "isTrigger": true}]}
]})";

TEST_F(Pickups, HealingContactAddsTwoHundredAtMostOncePerThreeSeconds) {
    ASSERT_TRUE(load(kHealScene));
    auto* h = at("Hero")->getComponent<KitHealth>();
    step();
    at("Hero/Heal")->setActive(true);
    step();
    EXPECT_FLOAT_EQ(h->health, 300.0f);
    EXPECT_TRUE(shown("Hero/cura"));
    EXPECT_EQ(h->pode, 1);
    run(0.55);
    EXPECT_FALSE(shown("Hero/Heal"));  // the pulse is over, ready for the next potion
    at("Hero/Heal")->setActive(true);  // a second contact within 3 s is ignored
    step();
    EXPECT_FLOAT_EQ(h->health, 300.0f);
    // Another tag does nothing either.
    moveTo("Other", {0, 0.9f, 0});
    step();
    EXPECT_FLOAT_EQ(h->health, 300.0f);
    // 0.55 s, two frames and 2.5 s add up to just over 3 s since the first contact, enough to
    // release pode and hide cura.
    run(2.5);
    EXPECT_FALSE(shown("Hero/cura"));
    EXPECT_EQ(h->pode, 0);
    at("Hero/Heal")->setActive(true);
    step();
    EXPECT_FLOAT_EQ(h->health, 500.0f);
}

TEST_F(Pickups, ASupportHeroSwitchesTheHealObjectOffAndThePlayerDoesNot) {
    ASSERT_TRUE(load(kHealScene));
    step();
    // Far longer than the test, so the pulse cannot be what switches Heal off.
    at("Hero/Heal")->getComponent<HealPulse>()->lifetime = 100;
    at("Hero/Heal")->setActive(true);  // touches the player at once
    step(2);
    EXPECT_TRUE(shown("Hero/Heal"));
    moveTo("Ally", {0, 0, 0.3f});
    step();
    EXPECT_FALSE(shown("Hero/Heal"));
}

}  // namespace
