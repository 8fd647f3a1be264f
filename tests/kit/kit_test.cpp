/*
 * Checks the kit's components by loading small inline scenes, driving them frame by frame and
 * comparing the resulting state. Each test builds its own Headless and scene, so damage or
 * movement in one can't reach another. Two probe classes count death calls and death
 * notifications, and are registered so that the scene JSON can name them as component types. The
 * expected numbers follow from values in the scene text, so changing a range, speed, damage or
 * health there means reworking the asserts that depend on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/components.h"
#include "engine/physics.h"
#include "kit/kit.h"
#include "tests/kit/kit_fixture.h"

using kittest::Headless;
using namespace dw;
using namespace dw::kit;

namespace {

// Counts the death entries and the deaths its listeners hear of.
class ProbeCharacter : public Character {
    DW_COMPONENT(ProbeCharacter)
public:
    // Counts calls, including those whose handling does nothing, so it can run ahead of the number
    // of deaths.
    int entries = 0;
    static void describe(ScriptInfo<ProbeCharacter>& s) { s.inherit<Character>(); }
    // Overrides the entry that a killing hit calls, then hands on to Character; without that
    // second call the normal death handling would not run.
    void deathEntry() override {
        ++entries;
        Character::deathEntry();
    }
};
// Sits beside ProbeCharacter on A in kDuel, so the test can tell a repeated entry call from a
// repeated notification.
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

// A has 10 health and stands 10 m from B, on the other side. B starts with weapon 1, the pistol,
// whose range of 20 covers the gap while the knife's range of 1 does not. Damage differs per
// weapon (3 and 4), so the health left shows which one struck.
const char* kDuel = R"({"objects": [
  {"name": "A", "position": [0, 0, 0], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "ProbeCharacter"}, {"type": "ProbeListener"},
    {"type": "Health", "health": 10, "maxHealth": 10},
    {"type": "Actor", "side": 1},
    {"type": "Animation", "clips": ["idle", "death"]}]},
  {"name": "B", "position": [0, 0, 10], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health"}, {"type": "Actor", "side": 2},
    {"type": "Arsenal", "weapons": ["B/knife", "B/pistol"], "current": 1}],
   "children": [
    {"name": "knife", "components": [{"type": "Weapon", "kind": "melee", "damage": 4, "range": 1, "rate": 2}]},
    {"name": "pistol", "components": [{"type": "Weapon", "kind": "pistol", "damage": 3, "range": 20, "rate": 2}]}]}
]})";

}  // namespace

// Health goes 10, 4, 0: the first hit must not trigger the entry, the second must trigger it
// within takeDamage itself, since no frame is stepped before the checks.
TEST(kitDeath, EntryRunsOnceWhenHealthCrossesZeroAndHandlingOnlyOnce) {
    Headless h;
    ASSERT_TRUE(h.load(kDuel));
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
    // The probe counts this direct call too, while the listener count and the animation's play
    // count stay at 1.
    EXPECT_EQ(a->entries, 2);
    EXPECT_EQ(told->told, 1);
    EXPECT_EQ(h.get<Animation>("A")->playCount, 1);
}

// The entry depends on a hit taking health from above zero to zero or below, not on health being
// zero. A character set to 0 directly therefore stays alive, and still accepts hits.
TEST(kitDeath, HitOnHealthAlreadyAtZeroIsNoEntry) {
    Headless h;
    ASSERT_TRUE(h.load(kDuel));
    h.step();
    auto* hp = h.get<Health>("A");
    hp->health = 0;  // alive with 0 (never crossed by a hit)
    hp->regeneration = 0;
    // True means the hit was accepted, not that it killed.
    EXPECT_TRUE(hp->takeDamage(3));
    EXPECT_EQ(h.get<ProbeCharacter>("A")->entries, 0);
    EXPECT_TRUE(h.get<ProbeCharacter>("A")->alive);
}

TEST(kitHealth, RegenerationIsClampedToMaximumOnlyWhileAlive) {
    Headless h;
    ASSERT_TRUE(h.load(kDuel));
    h.step();
    auto* hp = h.get<Health>("A");
    hp->maxHealth = 100;
    hp->health = 95;
    hp->regeneration = 10;
    // 15 frames at 10 health per second add 2.5, taking 95 to 97.5.
    h.run(0.25f);
    EXPECT_NEAR(hp->health, 97.5f, 0.05f);
    // Another full second would reach 107.5, so the maximum has to cut it off at exactly 100.
    h.run(1.0f);
    EXPECT_FLOAT_EQ(hp->health, 100.0f);
    hp->health = 300;  // above the maximum: clamped in the next step
    h.step();
    EXPECT_FLOAT_EQ(hp->health, 100.0f);

    // 150 is more than the 100 left, so this one hit kills.
    EXPECT_TRUE(hp->takeDamage(150));
    EXPECT_FALSE(hp->isAlive());
    hp->health = 300;  // dead: neither regenerated nor clamped
    h.run(1.0f);
    EXPECT_FLOAT_EQ(hp->health, 300.0f);
}

// Each refused attack is preceded by a wait or a change that leaves one cause for the refusal:
// cooldown, aim, side or range. The waits matter, because a weapon still cooling down would also
// return false and hide what is being tested.
TEST(kitWeapons, HitScanDamagesEnemiesInRangeOnlyAndRespectsRate) {
    Headless h;
    ASSERT_TRUE(h.load(kDuel));
    h.step();
    auto* b = h.get<Character>("B");
    auto* arsenal = h.get<Arsenal>("B");
    auto* hpA = h.get<Health>("A");
    // B faces A (towards -z).
    b->setYaw(180);
    h.step();
    EXPECT_TRUE(h.obj("B/pistol")->activeSelf());
    EXPECT_FALSE(h.obj("B/knife")->activeSelf());
    EXPECT_TRUE(arsenal->attack(b->facing()));
    // 10 minus the pistol's 3.
    EXPECT_FLOAT_EQ(hpA->health, 7.0f);
    EXPECT_FALSE(arsenal->attack(b->facing()));  // rate 2: not again in the same frame
    // 33 frames, just over the half second that a rate of 2 leaves between attacks.
    h.run(0.55f);
    // A shot that passes beside A hits nothing.
    EXPECT_FALSE(arsenal->attack(Vec3{1, 0, -1}));
    h.run(0.55f);
    // An ally in the line of fire takes nothing.
    h.get<Actor>("A")->side = 2;
    // A still stands straight ahead at 10 m, so only the matching side can stop this shot.
    h.step();
    EXPECT_FALSE(arsenal->attack(b->facing()));
    EXPECT_FLOAT_EQ(hpA->health, 7.0f);
    h.get<Actor>("A")->side = 1;
    // Out of range.
    h.obj("A")->setPosition({0, 0, -30});
    // A is now 40 m from B, twice the pistol's range, but still straight ahead.
    h.run(0.55f);
    EXPECT_FALSE(arsenal->attack(b->facing()));
    EXPECT_FLOAT_EQ(hpA->health, 7.0f);
}

// The centres are 1.5 m apart, more than the knife's range of 1, yet the strike has to land. Reach
// is therefore not a plain centre-to-centre distance, and this position should change only
// together with the knife's range.
TEST(kitWeapons, MeleeStrikesTheEnemyInReachInFront) {
    Headless h;
    ASSERT_TRUE(h.load(kDuel));
    h.obj("B")->setPosition({0, 0, 1.5f});
    h.step();
    auto* b = h.get<Character>("B");
    auto* arsenal = h.get<Arsenal>("B");
    // Index 0 is the knife, following the order of the weapons list. The switch shows at once in
    // the active flags, with no step between.
    arsenal->equip(0);
    EXPECT_TRUE(h.obj("B/knife")->activeSelf());
    EXPECT_FALSE(h.obj("B/pistol")->activeSelf());
    b->setYaw(0);  // facing away from A
    h.step();
    // The direction is a zero vector in both attacks, so the character's yaw alone decides whether
    // A is in front.
    EXPECT_FALSE(arsenal->attack({}));
    b->setYaw(180);
    // Long enough to clear any cooldown the missed attack may have started.
    h.run(0.6f);
    EXPECT_TRUE(arsenal->attack({}));
    // 10 minus the knife's 4.
    EXPECT_FLOAT_EQ(h.get<Health>("A")->health, 6.0f);
}

namespace {
// P looks along +z at E, 12 m away: beyond the melee range of 1.5, within the pistol's 40. The
// weapon order matters, since number keys pick by position in the list.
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

// The steps build on each other: the walk shortens the distance to E, the key switches to the
// pistol, and the shot needs both the pistol and the original facing. The turn comes last because
// it takes E out of the line of fire.
TEST(kitPlayerInput, MovesTurnsSwitchesAndFiresFromInput) {
    Headless h;
    ASSERT_TRUE(h.load(kPlayer));
    h.step();
    Input& in = h.engine.input();
    auto* p = h.get<Character>("P");
    in.keyDown("w");
    // At moveSpeed 2, one second covers 2 m.
    h.run(1.0f);
    in.keyUp("w");
    EXPECT_NEAR(h.obj("P")->position().z, 2.0f, 0.1f);
    EXPECT_NEAR(h.obj("P")->position().x, 0.0f, 1e-3f);
    in.keyDown("2");
    // Input is read during a step, so a key has to stay down across at least one.
    h.step();
    in.keyUp("2");
    EXPECT_TRUE(h.obj("P/pistola")->activeSelf());
    EXPECT_FALSE(h.obj("P/MELEE")->activeSelf());
    in.keyDown("space");
    h.step();
    in.keyUp("space");
    // 100 minus 35 is the pistol's damage; the melee weapon would have left 50.
    EXPECT_FLOAT_EQ(h.get<Health>("E")->health, 65.0f);
    // Turning with "Mouse X" to face +x, then "Horizontal" strafes relative to the facing.
    in.setAxis("Mouse X", 30);  // 30 × 3 degrees
    h.step();
    EXPECT_NEAR(p->yaw(), 90.0f, 1e-3f);
    // Taken after the turn, so the difference measures only the movement that follows.
    Vec3 before = h.obj("P")->position();
    // Forward now means +x: 2 m/s for half a second gives 1 m along x.
    in.setHeldAxis("Vertical", 1);
    h.run(0.5f);
    in.setHeldAxis("Vertical", 0);
    EXPECT_NEAR(h.obj("P")->position().x - before.x, 1.0f, 0.1f);
}

TEST(kitCamera, ZoomNarrowsFieldOfViewByZoomAmountAndFollows) {
    Headless h;
    ASSERT_TRUE(h.load(kPlayer));
    h.step();
    auto* cam = h.get<Camera>("Cam");
    auto* tp = h.get<ThirdPersonCamera>("Cam");
    // kPlayer sets no zoomAmount, so this pins the default that the 60 to 50 change below relies
    // on.
    EXPECT_FLOAT_EQ(tp->zoomAmount, 10.0f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    h.engine.input().mouseDown(1, {0, 0});
    h.step();
    // The full 10 degrees arrive in a single step, and go again in a single step after release.
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50.0f);
    h.engine.input().mouseUp(1, {0, 0});
    h.step();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    // Behind the player (facing +z) and above.
    Vec3 c = h.obj("Cam")->position();
    EXPECT_LT(c.z, h.obj("P")->position().z - 3.0f);
    EXPECT_GT(c.y, 1.0f);
}

namespace {
// House is the nearest side 1 target for both side 2 enemies: 10 m from Raider and 8 m from
// Hunter, while Hero is 22 m from Hunter. A hunter that did not skip structures would pick House.
// Support starts 10 m from Hero, well outside its followDistance of 3.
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

TEST(kitBehaviour, RaiderGoesForNearestHostileStructureHunterIgnoresIt) {
    Headless h;
    ASSERT_TRUE(h.load(kField));
    // Raider needs about 7.5 m to reach the footprint and can cover 16 m, which leaves time to
    // strike.
    h.run(8.0f);
    // The raider walked to the house (nearest hostile) and struck it, never entering its footprint.
    Vec3 r = h.obj("Raider")->position();
    float d = std::sqrt(r.x * r.x + r.z * r.z);
    // 2.5 is House's radius of 2 plus a body radius of 0.5; the upper bound allows for the claw's
    // range of 1 and a little slack.
    EXPECT_GE(d, 2.5f - 0.05f);
    EXPECT_LE(d, 2.5f + 1.2f);
    EXPECT_LT(h.get<Health>("House")->health, 1000.0f);
    // The hunter did not hit the house: it went for a hostile body (the raider or the hero).
    auto* hunter = h.get<EnemyBehaviour>("Hunter");
    ASSERT_NE(hunter->target(), nullptr);
    EXPECT_FALSE(hunter->target()->structure);
}

TEST(kitBehaviour, EscortFollowsLeaderAndShootsEnemiesInReach) {
    Headless h;
    ASSERT_TRUE(h.load(kField));
    // Left alive, Hunter could walk 12 m towards Hero in these 6 s, from x 8 to 20. Support stops
    // near x 33, so Hunter would be about 13 m away, inside the gun's range of 15, and the check
    // for zero shots would fail.
    h.get<Character>("Hunter")->alive = false;  // keep the field quiet
    h.run(6.0f);
    Vec3 s = h.obj("Support")->position(), l = h.obj("Hero")->position();
    float d = std::sqrt((s.x - l.x) * (s.x - l.x) + (s.z - l.z) * (s.z - l.z));
    // The followDistance of 3 plus 0.2 slack.
    EXPECT_LE(d, 3.2f);
    EXPECT_EQ(h.get<Arsenal>("Support")->shots, 0);  // nothing hostile within 15 m
    // An enemy walks up: it is shot.
    h.obj("Raider")->setPosition({l.x - 8, 0, l.z});
    // Keeps Raider from walking off to House, so it stays about 11 m from Support, within reach.
    h.get<EnemyBehaviour>("Raider")->enabled = false;
    h.run(1.0f);
    EXPECT_GT(h.get<Arsenal>("Support")->hits, 0);
    EXPECT_LT(h.get<Health>("Raider")->health, 100.0f);
}

namespace {
// Three separate setups 5 m apart along x, so they do not push on each other: a fall, two
// overlapping bodies, and a body walking into a structure.
const char* kBodies = R"({"objects": [
  {"name": "Drop", "position": [0, 10, 0], "components": [{"type": "Character", "gravity": 10}]},
  {"name": "A", "position": [5, 0, 0], "components": [{"type": "Character"}]},
  {"name": "B", "position": [5, 0, 0.2], "components": [{"type": "Character"}]},
  {"name": "Wall", "position": [-5, 0, 0], "components": [{"type": "Character", "structure": true, "radius": 2}]},
  {"name": "C", "position": [-5, 0, 6], "components": [{"type": "Character", "moveSpeed": 4}]}
]})";
}  // namespace

TEST(kitBody, FallsWithGravityToGroundAndBodiesArePushedApartAndOutOfStructures) {
    Headless h;
    ASSERT_TRUE(h.load(kBodies));
    h.step();
    // With the first step this is about 1.32 s of falling, roughly 8.7 of the 10 m.
    h.run(1.30f);  // sqrt(2·10/10) ≈ 1.41 s to land
    EXPECT_GT(h.obj("Drop")->position().y, 0.0f);
    h.run(0.2f);
    EXPECT_FLOAT_EQ(h.obj("Drop")->position().y, 0.0f);
    EXPECT_TRUE(h.get<Character>("Drop")->grounded());

    Vec3 a = h.obj("A")->position(), b = h.obj("B")->position();
    // They start 0.2 m apart and must end near 1 m, the sum of the radii, less 0.05 slack.
    EXPECT_GE(distance(a, b), 0.95f);  // two bodies of radius 0.5

    auto* c = h.get<Character>("C");
    // At 4 m/s, three seconds are enough for 12 m, while the wall's centre is 6 m away, so only
    // the footprint can hold C back.
    c->setMove({0, 0, -1});
    h.run(3.0f);
    Vec3 p = h.obj("C")->position();
    EXPECT_GE(distance(p, Vec3{-5, 0, 0}), 2.5f - 0.01f);  // stopped at the wall's footprint
}

// The first four templates are active and run for a second; the numbered hero and support
// templates are only loaded.
TEST(kitTemplates, EveryKitTemplateLoadsAndStands) {
    std::string objs;
    const char* names[] = {"kit_zombie", "kit_house", "kit_fighter", "kit_fighter_zombie"};
    int i = 0;
    for (const char* n : names) {
        ++i;
        if (i > 1) objs += ",";
        objs += R"({"name": "T)" + std::to_string(i) + R"(", "template": ")" + n + R"(", "position": [)" +
                std::to_string(i * 10) + ", 0, 40]}";
    }
    // Adds 21 inactive objects, three kinds for each number from 1 to 7. The counter carries on
    // from the first loop, so names run from H5 to H25 and stay unique.
    for (int n = 1; n <= 7; ++n)
        for (const char* kind : {"kit_hero", "kit_battlehero", "kit_support"}) {
            ++i;
            objs += R"(, {"name": "H)" + std::to_string(i) + R"(", "active": false, "template": ")" + kind +
                    std::to_string(n) + "\"}";
        }
    Headless h;
    ASSERT_TRUE(h.load("{\"objects\": [" + objs + "]}"));
    h.run(1.0f);
    for (int k = 1; k <= 4; ++k) {
        auto* c = h.get<Character>("T" + std::to_string(k));
        ASSERT_NE(c, nullptr) << k;
        EXPECT_TRUE(c->alive) << k;
        ASSERT_NE(c->health(), nullptr) << k;
    }
    // T2 is kit_house, the second entry in names; reordering that list breaks this check.
    EXPECT_TRUE(h.get<Character>("T2")->structure);
}
