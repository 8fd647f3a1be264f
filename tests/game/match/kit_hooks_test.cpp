// The game's hooks on the kit components, played headless on small inline
// scenes and on the game's character templates: each role's death bookkeeping,
// the kill-all signal, the copies of store keys, healing contacts, names, sides,
// the camera's zoom and the health bar.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "game/match/KitActor.h"
#include "game/match/KitCamera.h"
#include "game/match/KitCharacter.h"
#include "game/match/KitHealth.h"
#include "game/match/KitHealthBar.h"
#include "game/match/KitNameLabel.h"
#include "kit/character.h"
#include "tests/support/headless.h"

using dw::game::KitActor;
using dw::game::KitCamera;
using dw::game::KitCharacter;
using dw::game::KitHealth;
using dw::game::KitHealthBar;
using dw::game::KitNameLabel;

using dwtest::Headless;

namespace {

// One character with the given KitCharacter fields, a death effect and a standing model.
std::string one(const std::string& charFields, float health = 50, const std::string& healthFields = "") {
    // The extra fields are spliced in after the last fixed one, so each string must be empty or
    // begin with a comma. The health value serves as the maximum as well, so the character starts
    // full. The inactive "cura" child is there for the tests that name it in the health fields.
    return R"({"objects": [
  {"name": "C", "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "KitCharacter", "explode": "C/explode", "torre": "C/torre")" +
           charFields + R"(},
    {"type": "KitHealth", "health": )" + std::to_string(health) + ", \"maxHealth\": " + std::to_string(health) +
           healthFields + R"(},
    {"type": "KitActor", "modo": 2, "side": 2}],
   "children": [{"name": "explode", "active": false}, {"name": "torre"}, {"name": "cura", "active": false}]}
]})";
}

// A headless game with shortcuts for the character that one() builds. The accessor looks "C" up on
// each call and holds no pointer, so it must not be used after the body has been removed.
struct Wave : Headless {
    // Writes the four wave keys; the battle count "totalalive" is set separately by the tests that
    // need it.
    void keys(int onda, int score, int xp, int zombies) {
        store.setInt("onda", onda);
        store.setInt("score", score);
        store.setInt("xp", xp);
        store.setInt("zombies", zombies);
    }
    KitCharacter* ch() { return get<KitCharacter>("C"); }
    // 1000 is far above the default health of 50, so one hit kills. A failed ASSERT here leaves
    // only this helper; the calling test goes on.
    void kill() { ASSERT_TRUE(get<KitHealth>("C")->takeDamage(1000)); }
};

}  // namespace

// One death, by role: the keys it changes (from the stored values), the effect
// and the model it shows or hides, and whether the body is removed 5 s later.
struct RoleDeath {
    // Serves both as the text printed for a case and, through caseName, as the source of its test
    // name, so it has to differ from case to case.
    const char* what;
    const char* fields;  // of the KitCharacter
    int onda, score, xp, zombies, totalalive;  // stored before
    // At least one frame is needed for the character to copy the keys before it dies.
    int framesBefore;                           // played before the kill
    int scoreAfter, xpAfter, zombiesAfter, totalaliveAfter, encerraAfter;
    bool explodeShown, torreShown, removed;
};

// gtest finds this overload by argument lookup and prints the case's text; otherwise it would dump
// the struct's raw bytes.
void PrintTo(const RoleDeath& r, std::ostream* os) { *os << r.what; }

class KitDeath : public ::testing::TestWithParam<RoleDeath> {};

// Checks the bookkeeping straight after the kill, with no frame between, so the keys must change
// inside the damage call itself. Removal is then sampled at 4.9, 5.1 and 6.0 s.
TEST_P(KitDeath, KeysEffectsAndRemovalByRole) {
    const RoleDeath& r = GetParam();
    Wave w;
    ASSERT_TRUE(w.load(one(r.fields)));
    w.keys(r.onda, r.score, r.xp, r.zombies);
    w.store.setInt("totalalive", r.totalalive);
    w.step(r.framesBefore);  // the copies are refreshed
    // A reference that turns empty when the object is destroyed, so the removal can be tested
    // without touching a dead pointer.
    dw::ObjRef body = w.at("C");
    w.kill();
    EXPECT_FALSE(w.ch()->alive);
    EXPECT_EQ(w.store.getInt("score"), r.scoreAfter);
    EXPECT_EQ(w.store.getInt("xp"), r.xpAfter);
    EXPECT_EQ(w.store.getInt("zombies"), r.zombiesAfter);
    EXPECT_EQ(w.store.getInt("totalalive"), r.totalaliveAfter);
    EXPECT_EQ(w.store.getInt("encerra"), r.encerraAfter);
    EXPECT_EQ(w.at("C/explode")->activeSelf(), r.explodeShown);
    EXPECT_EQ(w.at("C/torre")->activeSelf(), r.torreShown);
    w.run(4.9);
    EXPECT_TRUE(body) << "removed before 5 s";
    w.run(0.2);
    EXPECT_EQ(!body, r.removed);
    // A second look well past the limit, so that a role whose body must stay is not merely removed
    // a little late.
    w.run(0.9);
    EXPECT_EQ(!body, r.removed);
}

// Worked through: the wave enemy takes score 100 + 5 + 5 = 110, xp 7 + 5 = 12 and zombies 3 - 1 =
// 2. The battle player takes xp 30 + 15 = 45 and alive 6 - 1 = 5. In the last case the stored 6
// stays, as that role does not count the living.
INSTANTIATE_TEST_SUITE_P(
    Roles, KitDeath,
    ::testing::Values(
        // score + wave + 5, xp + 5, one enemy fewer
        RoleDeath{"a wave enemy at wave five", R"(, "modojogo": 2, "tipo": 2)", 5, 100, 7, 3, 0, 2,  //
                  110, 12, 2, 0, 0, true, true, true},
        // the model hidden, the effect shown, nothing scored
        RoleDeath{"a house", R"(, "modojogo": 4, "tipo": 0, "structure": true)", 3, 20, 9, 4, 0, 1,  //
                  20, 9, 4, 0, 0, true, false, true},
        // one alive fewer, xp + 15, and the match ends
        RoleDeath{"the player as a battle fighter", R"(, "modojogo": 0, "tipo": 1)", 0, 0, 30, 0, 6, 1,  //
                  0, 45, 0, 5, 1, false, true, false},
        // only the end of the match
        RoleDeath{"the player in another role", R"(, "modojogo": 1, "tipo": 1)", 3, 20, 9, 4, 6, 1,  //
                  20, 9, 4, 6, 1, false, true, false}),
    [](const auto& info) { return dwtest::caseName(info.param.what); });

TEST(KitHooks, DeathsChangeTheStoredCountersSoNoOtherChangeIsLost) {
    Wave w;
    ASSERT_TRUE(w.load(one(R"(, "modojogo": 2, "tipo": 2)")));
    w.keys(3, 40, 0, 6);
    w.step();
    // Another script (a prize, a spawn, another death) changes the keys after
    // this character's last refresh: both changes count.
    w.store.setInt("score", 1000);
    // Writing back from the character's own copies would give a score of 40 + 3 + 5 = 48 and 5
    // zombies, and lose both changes made here.
    w.store.setInt("zombies", 50);
    w.kill();
    EXPECT_EQ(w.store.getInt("score"), 1008);  // 1000 + 3 + 5
    EXPECT_EQ(w.store.getInt("zombies"), 49);
}

// Kill-all needs role 2 and tipo 2 together. The other objects each break one condition: one is
// already dead, one has tipo 0 and one has role 4.
TEST(KitHooks, KillAllKillsEachRoleTwoTipoTwoOnceAndNothingElse) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [
      {"name": "Z1", "components": [{"type": "KitCharacter", "modojogo": 2, "tipo": 2, "explode": "Z1/x"}, {"type": "KitHealth"}],
       "children": [{"name": "x", "active": false}]},
      {"name": "Z2", "position": [3, 0, 0], "components": [{"type": "KitCharacter", "modojogo": 2, "tipo": 2, "explode": "Z2/x"}, {"type": "KitHealth"}],
       "children": [{"name": "x", "active": false}]},
      {"name": "Dead", "position": [6, 0, 0], "components": [{"type": "KitCharacter", "modojogo": 2, "tipo": 2, "explode": "Dead/x"}, {"type": "KitHealth"}],
       "children": [{"name": "x", "active": false}]},
      {"name": "NotTwo", "position": [9, 0, 0], "components": [{"type": "KitCharacter", "modojogo": 2, "tipo": 0, "explode": "NotTwo/x"}, {"type": "KitHealth"}],
       "children": [{"name": "x", "active": false}]},
      {"name": "Tower", "position": [12, 0, 0], "components": [{"type": "KitCharacter", "modojogo": 4, "tipo": 2, "structure": true, "explode": "Tower/x", "torre": "Tower/t"}, {"type": "KitHealth"}],
       "children": [{"name": "x", "active": false}, {"name": "t"}]}
    ]})"));
    h.store.setInt("onda", 2);
    h.store.setInt("zombies", 10);
    h.step();
    // Killed before the signal, so this death is counted once here and must not be counted again
    // when the key is raised.
    ASSERT_TRUE(h.get<KitHealth>("Dead")->takeDamage(500));  // zombies 9, score 7, xp 5
    h.store.setInt("morretodos", 1);
    h.step();
    EXPECT_FALSE(h.get<KitCharacter>("Z1")->alive);
    EXPECT_FALSE(h.get<KitCharacter>("Z2")->alive);
    // Set on a character that the signal itself killed, which tells it apart from one that died by
    // damage.
    EXPECT_EQ(h.get<KitCharacter>("Z1")->podemorrer, 1);
    EXPECT_EQ(h.get<KitCharacter>("Dead")->podemorrer, 0);  // a body is not killed twice
    EXPECT_TRUE(h.get<KitCharacter>("NotTwo")->alive);
    EXPECT_TRUE(h.get<KitCharacter>("Tower")->alive);        // role 4 does not read the key
    EXPECT_EQ(h.get<KitCharacter>("Tower")->morretodos, 0);
    // Each refreshes its copies in its own step, just before its kill-all check,
    // so the second kill builds on the first: 9 → 8 → 7 and 7 → 14 → 21.
    EXPECT_EQ(h.store.getInt("zombies"), 7);
    EXPECT_EQ(h.store.getInt("score"), 21);
    // Three deaths at 5 each: the one by damage and the two by the signal.
    EXPECT_EQ(h.store.getInt("xp"), 15);
    h.run(1.0f);  // the key stays 1: nothing more happens
    EXPECT_EQ(h.store.getInt("zombies"), 7);
    EXPECT_EQ(h.store.getInt("score"), 21);
}

TEST(KitHooks, CopiesRefreshPerRoleAndGravityIs18) {
    Wave w;
    ASSERT_TRUE(w.load(one(R"(, "modojogo": 0, "tipo": 0, "gravity": 4)")));
    w.keys(3, 20, 9, 4);
    w.store.setInt("totalalive", 6);
    w.store.setInt("morretodos", 1);
    w.step();
    auto* c = w.ch();
    EXPECT_FLOAT_EQ(c->gravity, 18.0f);
    EXPECT_EQ(c->xp, 9);
    EXPECT_EQ(c->totalalive, 6);
    EXPECT_EQ(c->score, 0);  // role 0 does not copy the wave keys
    EXPECT_EQ(c->morretodos, 0);
    // With the store unchanged, a field set from outside is still copied over
    // and a new role copies its keys.
    c->xp = 77;
    c->modojogo = 2;
    w.step();
    EXPECT_EQ(c->xp, 9);
    EXPECT_EQ(c->zombies, 4);
    EXPECT_EQ(c->morretodos, 1);
}

// The rule has three parts: the tag of the thing touched, the 3 s pause after a heal, and the
// player's own health component. While the pause lasts, "pode" is 1 and the "cura" object is
// shown.
TEST(KitHooks, HealingContactAddsTwoHundredOncePerThreeSeconds) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [
      {"name": "P", "tag": "Player", "components": [
        {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "KitCharacter", "modojogo": 1, "tipo": 1},
        {"type": "KitHealth", "tipo": 1, "cura": "P/cura", "health": 100, "maxHealth": 700}],
       "children": [{"name": "cura", "active": false}]},
      {"name": "Potion", "tag": "saude", "position": [50, 0, 0], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 1, "isTrigger": true}]},
      {"name": "Other", "tag": "premio", "position": [60, 0, 0], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 1, "isTrigger": true}]}
    ]})"));
    h.step();
    auto* hp = h.get<KitHealth>("P");
    // Brings the object onto the player for one frame and takes it away for the next, so every
    // call makes a new contact. Without the second half the overlap would simply continue.
    auto touch = [&](const char* what) {
        h.at(what)->setPosition({0, 1, 0});
        h.step();
        h.at(what)->setPosition({50, 0, 0});
        h.step();
    };
    // A trigger with another tag overlaps in the same way, so the health staying at 100 shows that
    // the tag decides.
    touch("Other");
    EXPECT_FLOAT_EQ(hp->health, 100.0f);
    touch("Potion");
    EXPECT_FLOAT_EQ(hp->health, 300.0f);
    EXPECT_EQ(hp->pode, 1);
    EXPECT_TRUE(h.at("P/cura")->activeSelf());
    h.run(1.0f);
    touch("Potion");  // within 3 s: ignored
    EXPECT_FLOAT_EQ(hp->health, 300.0f);
    // With the 1 s above and the frames spent in the touches, this ends just past 3 s from the
    // heal. It also shows that the ignored touch did not start the pause again.
    h.run(2.0f);
    EXPECT_EQ(hp->pode, 0);
    EXPECT_FALSE(h.at("P/cura")->activeSelf());
    // Above the maximum: the same frame's regeneration step clamps it.
    hp->health = 650;
    // 650 + 200 would be 850; the maximum is 700.
    touch("Potion");
    EXPECT_FLOAT_EQ(hp->health, 700.0f);
    // Not the player's health: ignored.
    h.run(3.1f);
    hp->tipo = 0;
    touch("Potion");
    EXPECT_FLOAT_EQ(hp->health, 700.0f);
}

TEST(KitHooks, HealingContactOnADeadPlayerDoesNothing) {
    Headless h;
    ASSERT_TRUE(h.load(one(R"(, "modojogo": 1, "tipo": 1)", 100, R"(, "tipo": 1, "cura": "C/cura")")));
    h.step();
    auto* hp = h.get<KitHealth>("C");
    // Exactly the full health of 100, so the player is dead at zero before the potion exists.
    ASSERT_TRUE(hp->takeDamage(100));
    // Created only after the death, so that no contact can have happened while the player was
    // alive.
    auto* pot = h.engine.scene()->createObject("Potion");
    pot->tag = "saude";
    pot->addComponent<dw::Collider>()->isTrigger = true;
    pot->setPosition({0, 1, 0});
    h.step(2);
    EXPECT_FLOAT_EQ(hp->health, 0.0f);  // no health for a body that stays dead
    EXPECT_FALSE(hp->cura->activeSelf());
    EXPECT_FALSE(h.get<KitCharacter>("C")->alive);
    EXPECT_FALSE(hp->isAlive());
}

// Sixty labels per mode give the random numbers room to show a range error. Modes 0 and 1 replace
// the scene's name with a prefix and a number; mode 2 leaves it as loaded.
TEST(KitHooks, NamesByModoStayWithinRange) {
    for (int modo : {0, 1, 2}) {
        Headless h;
        // The key is written before the load, so the labels find it when they start.
        h.store.setInt("modo", modo);
        std::string objs;
        for (int i = 0; i < 60; ++i) {
            if (i) objs += ",";
            objs += R"({"name": "N)" + std::to_string(i) +
                    R"(", "components": [{"type": "KitNameLabel", "displayName": "Keep"}]})";
        }
        ASSERT_TRUE(h.load("{\"objects\": [" + objs + "]}"));
        h.step();
        std::set<int> seen;
        for (int i = 0; i < 60; ++i) {
            auto* n = h.get<KitNameLabel>("N" + std::to_string(i));
            EXPECT_EQ(n->modo, modo);
            if (modo == 2) {
                EXPECT_EQ(n->displayName, "Keep");
                continue;
            }
            // The bounds keep every number at three digits, which the length check on names in the
            // character view test relies on.
            EXPECT_GE(n->user, 101);
            EXPECT_LE(n->user, 998);
            EXPECT_EQ(n->displayName, (modo == 0 ? "User" : "Zombie") + std::to_string(n->user));
            seen.insert(n->user);
        }
        if (modo != 2) {
            // Sixty even draws from 898 values give about 58 different ones. Asking for more than
            // 40 leaves ample room for chance and still catches a number shared by all.
            EXPECT_GT(seen.size(), 40u);
        }
    }
}

TEST(KitHooks, CameraZoomIsTwentyThenElevenAfterTenSeconds) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [{"name": "Cam", "components": [
        {"type": "Camera", "fieldOfView": 60}, {"type": "KitCamera", "zoomAmount": 3}]}]})"));
    auto* cam = h.get<KitCamera>("Cam");
    // The scene's 3 is already replaced before the first frame.
    EXPECT_FLOAT_EQ(cam->zoomAmount, 20.0f);
    cam->zooming = true;
    h.step();
    // Zooming subtracts the amount from the scene's field of view: 60 - 20 = 40 now, and 60 - 11 =
    // 49 once the amount has changed.
    EXPECT_FLOAT_EQ(h.get<dw::Camera>("Cam")->fieldOfView, 40.0f);
    // Stops short of the 10 s mark and the next run passes it, so the change is pinned to within
    // 0.3 s.
    h.run(9.8f);
    EXPECT_FLOAT_EQ(cam->zoomAmount, 20.0f);
    h.run(0.3f);
    EXPECT_FLOAT_EQ(cam->zoomAmount, 11.0f);
    EXPECT_FLOAT_EQ(h.get<dw::Camera>("Cam")->fieldOfView, 49.0f);
}

TEST(KitHooks, HealthBarAliveImageGoesOneFrameAfterHealthReachesZero) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [{"name": "C", "components": [
        {"type": "KitCharacter", "modojogo": 1}, {"type": "KitHealth", "health": 40, "maxHealth": 80},
        {"type": "KitHealthBar", "arteviva": "C/viva", "artemorta": "C/morta"}],
       "children": [{"name": "viva", "active": false}, {"name": "morta", "active": false}]}]})"));
    h.step();
    auto* bar = h.get<KitHealthBar>("C");
    // Health as a share of the maximum: 40 / 80.
    EXPECT_FLOAT_EQ(bar->value, 0.5f);
    EXPECT_TRUE(h.at("C/viva")->activeSelf());
    EXPECT_TRUE(h.at("C/morta")->activeSelf());  // the dead image is shown in both cases
    // Takes the health to exactly 0. The bar tests its old value before storing the new one, which
    // is why the alive image needs two steps to go.
    ASSERT_TRUE(h.get<KitHealth>("C")->takeDamage(40));
    h.step();
    EXPECT_FLOAT_EQ(bar->value, 0.0f);
    EXPECT_TRUE(h.at("C/viva")->activeSelf());  // tested last frame's 0.5
    h.step();
    EXPECT_FALSE(h.at("C/viva")->activeSelf());
    EXPECT_TRUE(h.at("C/morta")->activeSelf());
}

// The bar names neither image here, so several frames must run without them while the value is
// still kept up to date.
TEST(KitHooks, HealthBarWithoutImagesIsFine) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [{"name": "C", "components": [
        {"type": "KitCharacter"}, {"type": "KitHealth"}, {"type": "KitHealthBar"}]}]})"));
    h.step(3);
    EXPECT_FLOAT_EQ(h.get<KitHealthBar>("C")->value, 1.0f);
}

TEST(KitHooks, ActorSideByModo) {
    Headless h;
    std::string objs;
    // Each entry ends in a comma, which is valid only because the two fixed objects are appended
    // after the loop.
    for (int i = 0; i < 80; ++i)
        objs += R"({"name": "F)" + std::to_string(i) + R"(", "components": [{"type": "KitActor", "modo": 0}]},)";
    objs += R"({"name": "Z", "components": [{"type": "KitActor", "modo": 1, "side": 7}]},
               {"name": "K", "components": [{"type": "KitActor", "modo": 5, "side": 7}]})";
    ASSERT_TRUE(h.load("{\"objects\": [" + objs + "]}"));
    // No frame is stepped before the sides are read: they must be settled by the load alone,
    // before anything could look for an enemy.
    std::set<int> sides;
    for (int i = 0; i < 80; ++i) {
        int s = h.get<KitActor>("F" + std::to_string(i))->side;
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 98);
        sides.insert(s);
    }
    // Eighty even draws from the 99 sides give about 55 different ones, so more than 30 fails only
    // if the draw is badly skewed.
    EXPECT_GT(sides.size(), 30u);
    // Mode 1 overrides the 7 from the scene with one side shared by all, outside the 0 to 98 given
    // to fighters. Mode 5 keeps the scene's side.
    EXPECT_EQ(h.get<KitActor>("Z")->side, 1000);
    EXPECT_EQ(h.get<KitActor>("K")->side, 7);
    EXPECT_EQ(h.get<KitActor>("K")->sideAtSetup(), 7);
}

// Follows one character's copy of "score" through the states a key can be in: not yet written,
// written, moved by growth of the table, and replaced by a value of another type. A copy read
// through a stale location would fail at one of them.
TEST(KitHooks, KeyCopiesFollowTheStoreThroughNewKeysAndRetypedValues) {
    Wave w;
    ASSERT_TRUE(w.load(one(R"(, "modojogo": 2, "tipo": 2)")));
    w.step();
    EXPECT_EQ(w.ch()->score, 0);  // never written: 0
    w.store.setInt("score", 12);
    w.step();
    EXPECT_EQ(w.ch()->score, 12);
    // Many new keys (the table grows and rehashes): the copies still follow.
    for (int i = 0; i < 5000; ++i) w.store.setInt("filler" + std::to_string(i), i);
    w.store.setInt("score", 13);
    w.store.setInt("onda", 4);
    w.step();
    EXPECT_EQ(w.ch()->score, 13);
    EXPECT_EQ(w.ch()->onda, 4);
    // A value stored as another type reads as 0, as the store's getInt does.
    w.store.setFloat("score", 2.5f);
    w.step();
    EXPECT_EQ(w.ch()->score, w.store.getInt("score"));
    // The line above only proves agreement with the store; this one pins the value itself.
    EXPECT_EQ(w.ch()->score, 0);
}

TEST(KitHooks, EveryCharacterTemplateLoadsAndStands) {
    std::string objs;
    const char* names[] = {"kit_zombie", "kit_house", "kit_fighter", "kit_fighter_zombie"};
    // The order matters: these become T1 to T4, and the structure check at the end expects the
    // house to be T2.
    int i = 0;
    for (const char* n : names) {
        ++i;
        if (i > 1) objs += ",";
        objs += R"({"name": "T)" + std::to_string(i) + R"(", "template": ")" + n + R"(", "position": [)" +
                std::to_string(i * 10) + ", 0, 40]}";
    }
    // Adds 7 x 3 = 21 hero templates, numbered on from 4 as H5 to H25. They are inactive, so for
    // them the test proves only that the templates load.
    for (int n = 1; n <= 7; ++n)
        for (const char* kind : {"kit_hero", "kit_battlehero", "kit_support"}) {
            ++i;
            objs += R"(, {"name": "H)" + std::to_string(i) + R"(", "active": false, "template": ")" + kind +
                    std::to_string(n) + "\"}";
        }
    Headless h;
    ASSERT_TRUE(h.load("{\"objects\": [" + objs + "]}"));
    h.run(1.0f);
    // Only the four active objects are examined. They stand 10 apart along x, and after a second
    // each must still be alive and have found its health component.
    for (int k = 1; k <= 4; ++k) {
        auto* c = h.get<dw::kit::Character>("T" + std::to_string(k));
        ASSERT_NE(c, nullptr) << k;
        EXPECT_TRUE(c->alive) << k;
        ASSERT_NE(c->health(), nullptr) << k;
    }
    EXPECT_TRUE(h.get<dw::kit::Character>("T2")->structure);
}

// The kill-all key must be noticed although the character has already read it as absent, and
// although another key was added in between.
TEST(KitHooks, AKeyWrittenAfterCharactersStartedReadingIsSeen) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [
      {"name": "Z", "template": "kit_zombie", "position": [0, 0, 0]}]})"));
    h.step(10);  // the kill-all key does not exist yet: read as 0
    auto* z = h.get<KitCharacter>("Z");
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->alive);
    h.store.setInt("onda", 4);  // another key first: the store grows
    h.step(2);
    EXPECT_EQ(z->onda, 4);
    EXPECT_TRUE(z->alive);
    h.store.setInt("morretodos", 1);
    // A single frame is enough, as the copy is refreshed and tested in the same step. The body
    // stays for 5 s, so the pointer can still be read below.
    h.step();
    EXPECT_EQ(z->morretodos, 1);
    EXPECT_FALSE(z->alive);
}
