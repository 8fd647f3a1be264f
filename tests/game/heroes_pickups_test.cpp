// Prizes, healing contacts, hero activation and weapon scripts on small inline
// scenes (the prize uses the match's real template).
#include <gtest/gtest.h>

#include <set>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "tests/game/headless_scene.h"
#include "game/heroes/HealPulse.h"
#include "game/heroes/premio.h"
#include "game/match/KitHealth.h"

using dw::game::HealPulse;
using dw::game::KitHealth;
using dw::game::premio;

namespace {

// Runs the prize, healing, hero display and weapon scripts through short inline scenes, with
// loading, the store and frame stepping coming from the HeadlessScene base. Store keys and
// component fields are the inputs; the scripts act on them during load() or a later step(), and
// the tests read back store values and which objects are shown. For a contact, a test moves a body
// with moveTo() or switches a trigger on, and needs a step() before the effect can be seen. Timed
// effects are checked by running just short of or just past their limit.
struct Headless : HeadlessScene {
    void moveTo(const std::string& p, dw::Vec3 v) { at(p)->setPosition(v); }
};

// Both bodies start 10 units from the prize with a capsule radius of 0.45, so neither touches it
// until a test moves one of them. The prize sits at 0.6, within the 0 to 1.8 height of the
// capsules.
const char* kPrizeScene = R"({"objects": [
  {"name": "Prize", "template": "wave_prize", "position": [0, 0.6, 0]},
  {"name": "Hero", "tag": "Player", "position": [10, 0, 0],
   "components": [{"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}]},
  {"name": "Ally", "tag": "suport", "position": [-10, 0, 0],
   "components": [{"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.45, "height": 1.8}]}
]})";

TEST(PrizeKinds, StarsScoreAndPotionsByKind) {
    using P = premio::Prize;
    // Indexed by kind: 0, 3 and 6 are stars, 1 and 2 score, 4 and 5 potions, and 7 the elixir,
    // which prizeOf knows although a drawn prize is expected within 0 to 6.
    const P expected[] = {P::Star, P::Score, P::Score, P::Star, P::Potion, P::Potion, P::Star, P::Elixir};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(premio::prizeOf(k), expected[k]) << k;
    EXPECT_EQ(premio::prizeOf(-1), P::None);
    EXPECT_EQ(premio::prizeOf(8), P::None);
}

TEST_F(Headless, APrizeDrawsOneOfSevenKindsAndShowsOnlyThatModel) {
    std::set<int> drawn;
    for (uint64_t seed = 1; seed <= 80; ++seed) {
        // Seeding comes before load() because the prize has already drawn its kind when load()
        // returns.
        engine.random().setSeed(seed);
        load(kPrizeScene);
        auto* p = at("Prize")->getComponent<premio>();
        ASSERT_GE(p->escolha, 0);
        ASSERT_LE(p->escolha, 6);
        drawn.insert(p->escolha);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(shown("Prize/Kind" + std::to_string(k)), k == p->escolha);
    }
    EXPECT_EQ(drawn.size(), 7u);
}

TEST_F(Headless, ThePlayerCollectsAScorePrizeWhichGoesTwoSecondsLater) {
    load(kPrizeScene);
    auto* p = at("Prize")->getComponent<premio>();
    // The model to hide is found through escolha, so this has to come before escolha is
    // overwritten.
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
    dw::ObjRef prize(at("Prize"));
    // A second entry within the 2 s grants again (nothing in the prize stops it).
    run(0.5);
    moveTo("Hero", {10, 0, 0});
    step(2);
    moveTo("Hero", {0, 0, 0});
    step();
    EXPECT_EQ(store.getInt("score"), 190);
    // Counted from the first contact, 0.5 s, three frames and 1.4 s fall just short of 2 s; the
    // further 0.2 s goes past it, so the second contact did not restart the count.
    run(1.4);
    EXPECT_TRUE(prize);
    run(0.2);
    EXPECT_FALSE(prize);
}

TEST_F(Headless, PrizeGrantsAreTheCopyPlusTheKindAndPodeOneBlocksThem) {
    struct Case { int kind; const char* key; int before; int after; };
    const Case cases[] = {{0, "star", 7, 8}, {3, "star", 0, 1}, {1, "score", 10, 35}, {4, "saude", 0, 1},
                          {5, "saude", 2, 3}, {6, "star", 99, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh scene for each case puts the hero back at x = 10 and replaces the prize that the
        // previous case had used up.
        load(kPrizeScene);
        auto* p = at("Prize")->getComponent<premio>();
        p->escolha = c.kind;
        store.setInt(c.key, c.before);
        step();
        moveTo("Hero", {0, 0, 0});
        step();
        EXPECT_EQ(store.getInt(c.key), c.after);
    }
    load(kPrizeScene);
    auto* p = at("Prize")->getComponent<premio>();
    // pode is set before any contact; the hero then stays on the prize for three frames, and the
    // score keeps its 5.
    p->pode = 1;
    p->escolha = 1;
    store.setInt("score", 5);
    step();
    moveTo("Hero", {0, 0, 0});
    step(3);
    EXPECT_EQ(store.getInt("score"), 5);
    EXPECT_FALSE(shown("Prize/Hit"));
}

TEST_F(Headless, APrizePlacedInTheAirFallsWithinReach) {
    load(R"({"objects": [{"name": "Prize", "template": "wave_prize", "position": [0, 9.5, 0]}]})");
    run(2.0);
    // The scene text holds nothing but the prize, which still comes to rest at 0.6 after falling
    // 8.9 units in at most 2 s.
    EXPECT_NEAR(at("Prize")->position().y, 0.6f, 1e-4);
}

// The sphere at height 0.9 overlaps the hero's own capsule, so making Heal active is enough for a
// contact. Ally and Other wait 20 units off on opposite sides.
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

TEST_F(Headless, HealingContactAddsTwoHundredAtMostOncePerThreeSeconds) {
    load(kHealScene);
    auto* h = at("Hero")->getComponent<KitHealth>();
    step();
    at("Hero/Heal")->setActive(true);
    step();
    EXPECT_FLOAT_EQ(h->health, 300.0f);
    EXPECT_TRUE(shown("Hero/cura"));
    EXPECT_EQ(h->pode, 1);
    // Just past the 0.5 s lifetime of HealPulse, which switches Heal off by itself while pode
    // still holds back another heal.
    run(0.55);
    EXPECT_FALSE(shown("Hero/Heal"));  // the pulse is over, ready for the next potion
    at("Hero/Heal")->setActive(true);  // a second contact within 3 s is ignored
    step();
    EXPECT_FLOAT_EQ(h->health, 300.0f);
    // Another tag does nothing either.
    moveTo("Other", {0, 0.9f, 0});
    step();
    EXPECT_FLOAT_EQ(h->health, 300.0f);
    // Brings the time since the first heal to a little over 3 s (0.55 s, two frames, 2.5 s), after
    // which pode is 0 and the next activation heals again.
    run(2.5);
    EXPECT_FALSE(shown("Hero/cura"));
    EXPECT_EQ(h->pode, 0);
    at("Hero/Heal")->setActive(true);
    step();
    EXPECT_FLOAT_EQ(h->health, 500.0f);
}

TEST_F(Headless, ASupportHeroSwitchesTheHealObjectOffAndThePlayerDoesNot) {
    load(kHealScene);
    step();
    // Stretched from 0.5 to 100 so that Heal cannot time out here and any switching off comes from
    // the contact.
    at("Hero/Heal")->getComponent<HealPulse>()->lifetime = 100;
    at("Hero/Heal")->setActive(true);  // touches the player at once
    step(2);
    EXPECT_TRUE(shown("Hero/Heal"));
    moveTo("Ally", {0, 0, 0.3f});
    step();
    EXPECT_FALSE(shown("Hero/Heal"));
}

// Stored numbers turn into visible children: hero 2 gives U2, suportehero1 4 gives S4 and 3extra
// 25 gives H25. A number without a matching child hides the whole set for areasuporte and for the
// heroontrole of tipo 3.
TEST_F(Headless, HeroActivationScripts) {
    store.setInt("hero", 2);
    store.setInt("suportehero2", 0);
    store.setInt("suportehero1", 4);
    store.setInt("3extra", 25);
    store.setInt("1extra", 1);
    load(R"({"objects": [
      {"name": "UI", "children": [{"name": "U0", "active": false}, {"name": "U1", "active": false},
                                  {"name": "U2", "active": false}],
       "components": [{"type": "controleui", "ui1": ["UI/U0", "UI/U1", "UI/U2"]}]},
      {"name": "List", "children": [{"name": "N0", "active": false}, {"name": "N1", "active": false}],
       "components": [{"type": "heroes", "area": 2, "suporte": ["List/N0", "List/N1"]}]},
      {"name": "Seven", "children": [{"name": "S1"}, {"name": "S2"}, {"name": "S3"}, {"name": "S4"},
                                     {"name": "S5"}, {"name": "S6"}, {"name": "S7"}],
       "components": [{"type": "areasuporte", "area": 1, "suporte1": "Seven/S1", "suporte2": "Seven/S2",
                       "suporte3": "Seven/S3", "suporte4": "Seven/S4", "suporte5": "Seven/S5",
                       "suporte6": "Seven/S6", "suporte7": "Seven/S7"}]},
      {"name": "Row", "children": [{"name": "H0"}, {"name": "H1"}, {"name": "H2"}, {"name": "H25"}],
       "components": [{"type": "heroontrole", "tipo": 3, "lugar": 3, "h0": "Row/H0", "h1": "Row/H1",
                       "h2": "Row/H2", "h25": "Row/H25"}]},
      {"name": "Idle", "children": [{"name": "H0"}, {"name": "H1"}],
       "components": [{"type": "heroontrole", "tipo": 2, "lugar": 1, "h0": "Idle/H0", "h1": "Idle/H1"}]}
    ]})");
    // UI and List are checked without a step(), so their selection has to be done by the time
    // load() returns.
    EXPECT_TRUE(shown("UI/U2"));
    EXPECT_FALSE(shown("UI/U0"));
    EXPECT_TRUE(shown("List/N0"));  // area 2 empty: entry 0
    EXPECT_FALSE(shown("List/N1"));
    step();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(shown("Seven/S" + std::to_string(n)), n == 4) << n;
    EXPECT_TRUE(shown("Row/H25"));
    EXPECT_FALSE(shown("Row/H0"));
    EXPECT_FALSE(shown("Row/H1"));
    EXPECT_TRUE(shown("Idle/H0"));  // tipo 2 never changes anything
    EXPECT_TRUE(shown("Idle/H1"));
    store.setInt("suportehero1", 6);
    store.setInt("3extra", 30);
    step();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(shown("Seven/S" + std::to_string(n)), n == 6) << n;
    for (const char* h : {"Row/H0", "Row/H1", "Row/H2", "Row/H25"}) EXPECT_FALSE(shown(h)) << h;
    store.setInt("suportehero1", 9);
    step();
    for (int n = 1; n <= 7; ++n) EXPECT_FALSE(shown("Seven/S" + std::to_string(n))) << n;
}

TEST_F(Headless, WeaponChoiceAndTheEquippedSlot) {
    store.setInt("area", 2);
    store.setInt("suportehero2", 3);
    load(R"({"objects": [
      {"name": "Box", "children": [{"name": "H1"}, {"name": "H2"}, {"name": "H3"}, {"name": "H7"},
                                   {"name": "R0", "components": [{"type": "AudioSource", "clip": "reload0"}]},
                                   {"name": "R1", "components": [{"type": "AudioSource", "clip": "reload1"}]}],
       "components": [{"type": "controlcaixa", "h1": "Box/H1", "h2": "Box/H2", "h3": "Box/H3", "h7": "Box/H7",
                       "reload0": "Box/R0", "reload1": "Box/R1"}]},
      {"name": "Hero", "children": [{"name": "A1"}, {"name": "A2"}, {"name": "A3"}],
       "components": [{"type": "armajogador", "area": 2, "arma1": "Hero/A1", "arma2": "Hero/A2", "arma3": "Hero/A3"}]},
      {"name": "Fighter", "children": [{"name": "P"}, {"name": "G"}, {"name": "M"}],
       "components": [{"type": "iconearma", "pistola": "Fighter/P", "armagrande": "Fighter/G", "MELEE": "Fighter/M"}]}
    ]})");
    step();
    EXPECT_TRUE(shown("Box/H3"));
    EXPECT_FALSE(shown("Box/H1"));
    EXPECT_TRUE(shown("Hero/A1"));  // never chosen: the first model
    EXPECT_FALSE(shown("Hero/A2"));
    EXPECT_EQ(store.getInt("slot"), 1);  // all three shown: melee wins
    auto* r0 = at("Box/R0")->getComponent<dw::AudioSource>();
    auto* r1 = at("Box/R1")->getComponent<dw::AudioSource>();
    // The digit in the method name is the value stored, and the key is ataque2 for ataque0 as
    // well. The sounds differ: ataque0 plays R0, the other two R1.
    at("Box")->callMethod("ataque2");
    EXPECT_EQ(store.getInt("ataque2"), 2);
    EXPECT_EQ(r1->playCount, 1);
    at("Box")->callMethod("ataque0");
    EXPECT_EQ(store.getInt("ataque2"), 0);
    EXPECT_EQ(r0->playCount, 1);
    at("Box")->callMethod("ataque1");
    EXPECT_EQ(r1->playCount, 2);
    // ataque1 was called last, so the next step shows A2, and the slot passes from melee to G.
    // Switching the icons off one after another gives 1, 3, 2, 0.
    at("Fighter/M")->setActive(false);
    step();
    EXPECT_TRUE(shown("Hero/A2"));
    EXPECT_EQ(store.getInt("slot"), 3);
    at("Fighter/G")->setActive(false);
    step();
    EXPECT_EQ(store.getInt("slot"), 2);
    at("Fighter/P")->setActive(false);
    step();
    EXPECT_EQ(store.getInt("slot"), 0);
    // 5 goes past the three models, and area 0 replaces the area whose support hero was 3; one
    // step clears both sets.
    store.setInt("ataque2", 5);
    store.setInt("area", 0);
    step();
    for (const char* a : {"Hero/A1", "Hero/A2", "Hero/A3"}) EXPECT_FALSE(shown(a)) << a;
    for (const char* h : {"Box/H1", "Box/H2", "Box/H3", "Box/H7"}) EXPECT_FALSE(shown(h)) << h;
}

}  // namespace
