// The presentation view of kit characters: what it reports moves as the kit's
// own state does (health, hits, death, attacks and where they ended, weapon,
// aim, body), on small inline scenes.
#include <gtest/gtest.h>

#include "engine/core/character_view.h"
#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using dwtest::Headless;
using namespace dw;
using namespace dw::kit;

namespace {

// The hero faces +z: a foe 10 m ahead, an ally halfway, a wall 10 m to the
// left (-x), nothing behind; a camera follows the hero; a hunter and a house
// with no name or player stand far off.
const char* kField = R"({"objects": [
  {"name": "Hero", "tag": "Player", "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.7, "center": [0, 0.85, 0]},
    {"type": "Character", "height": 1.7, "radius": 0.4, "moveSpeed": 4},
    {"type": "Health", "health": 50, "maxHealth": 80}, {"type": "Actor", "side": 1},
    {"type": "NameLabel", "displayName": "Ana"}, {"type": "PlayerInput"},
    {"type": "Arsenal", "weapons": ["Hero/knife", "Hero/pistol", "Hero/gun"], "current": 1, "aimHeight": 1.3}],
   "children": [
    {"name": "knife", "components": [{"type": "Weapon", "kind": "melee", "damage": 5, "range": 1, "rate": 100}]},
    {"name": "pistol", "components": [{"type": "Weapon", "kind": "pistol", "damage": 5, "range": 30, "rate": 100}]},
    {"name": "gun", "components": [{"type": "Weapon", "kind": "largeGun", "damage": 5, "range": 60, "rate": 100}]}]},
  {"name": "Foe", "position": [0, 0, 10], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.5, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health", "health": 20, "maxHealth": 20}, {"type": "Actor", "side": 2}]},
  {"name": "Ally", "position": [0, 0, 5], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health"}, {"type": "Actor", "side": 1}]},
  {"name": "Wall", "position": [-10, 1, 0], "components": [
    {"type": "Collider", "shape": "box", "size": [1, 4, 4]}]},
  {"name": "Hunter", "position": [40, 0, 40], "components": [
    {"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Character"}, {"type": "Health"}, {"type": "Actor", "side": 3},
    {"type": "Arsenal", "weapons": ["Hunter/pistol"], "current": 0},
    {"type": "EnemyBehaviour", "mode": "hunter"}],
   "children": [{"name": "pistol", "components": [{"type": "Weapon", "kind": "pistol", "damage": 1, "range": 8}]}]},
  {"name": "House", "position": [-40, 0, -40], "components": [
    {"type": "Character", "structure": true, "radius": 2}, {"type": "Health"}]},
  {"name": "Cam", "components": [{"type": "Camera"}, {"type": "ThirdPersonCamera"}]}
]})";

CharacterView viewOf(Headless& h, const std::string& path) {
    CharacterView v;
    const CharacterPresenter* p = characterPresenter(*h.at(path));
    EXPECT_NE(p, nullptr) << path;
    if (p) p->present(v);
    return v;
}

void expectNear(Vec3 a, Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace

TEST(CharacterView, IdentityBodyWeaponAndAimFollowTheKit) {
    Headless h;
    ASSERT_TRUE(h.load(kField));
    h.step();
    EXPECT_EQ(characterPresenter(*h.at("Wall")), nullptr);
    EXPECT_EQ(characterPresenter(*h.at("Hero/pistol")), nullptr);  // one per character, on its root

    CharacterView hero = viewOf(h, "Hero");
    EXPECT_EQ(hero.name, "Ana");
    EXPECT_TRUE(hero.hasSide);
    EXPECT_EQ(hero.side, 1);
    EXPECT_TRUE(hero.player);
    EXPECT_FALSE(hero.structure);
    EXPECT_FLOAT_EQ(hero.height, 1.7f);
    EXPECT_FLOAT_EQ(hero.radius, 0.4f);
    EXPECT_EQ(hero.weapon, HeldWeapon::Pistol);
    EXPECT_FALSE(hero.aiming);
    EXPECT_TRUE(hero.grounded);

    CharacterView house = viewOf(h, "House");
    EXPECT_EQ(house.name, "");
    EXPECT_FALSE(house.hasSide);
    EXPECT_FALSE(house.player);
    EXPECT_TRUE(house.structure);
    EXPECT_TRUE(house.grounded);
    EXPECT_EQ(house.weapon, HeldWeapon::None);

    // A renamed character, another side, another weapon, empty hands.
    h.get<NameLabel>("Hero")->displayName = "Bia";
    h.get<Actor>("Hero")->side = 7;
    auto* arsenal = h.get<Arsenal>("Hero");
    arsenal->equip(2);
    hero = viewOf(h, "Hero");
    EXPECT_EQ(hero.name, "Bia");
    EXPECT_EQ(hero.side, 7);
    EXPECT_EQ(hero.weapon, HeldWeapon::LargeGun);
    arsenal->equip(0);
    EXPECT_EQ(viewOf(h, "Hero").weapon, HeldWeapon::Melee);
    arsenal->equip(-1);
    EXPECT_EQ(viewOf(h, "Hero").weapon, HeldWeapon::None);

    // Walking sideways, turned a quarter: speed, velocity and facing.
    h.get<PlayerInput>("Hero")->enabled = false;  // no input would hold it still
    auto* body = h.get<Character>("Hero");
    body->setYaw(90);
    body->setMove({0, 0, -1});
    h.step();
    hero = viewOf(h, "Hero");
    EXPECT_FLOAT_EQ(hero.speed, 4.0f);
    EXPECT_FLOAT_EQ(hero.moveSpeed, 4.0f);
    expectNear(hero.velocity, {0, 0, -4}, 1e-4f, "velocity");
    expectNear(hero.facing, {1, 0, 0}, 1e-5f, "facing");
    EXPECT_FLOAT_EQ(hero.yaw, 90.0f);
    expectNear(hero.position, h.at("Hero")->position(), 0, "position");
    body->stop();
    h.step();
    EXPECT_FLOAT_EQ(viewOf(h, "Hero").speed, 0.0f);

    // In the air: not grounded, falling.
    h.at("Hero")->setPosition({0, 5, 0});
    h.step(3);
    hero = viewOf(h, "Hero");
    EXPECT_FALSE(hero.grounded);
    EXPECT_LT(hero.velocity.y, 0.0f);

    // The player aims while the camera zooms; a hunter while its target is in reach.
    h.get<ThirdPersonCamera>("Cam")->zooming = true;
    h.step();
    EXPECT_TRUE(viewOf(h, "Hero").aiming);
    h.get<ThirdPersonCamera>("Cam")->zooming = false;
    h.step();
    EXPECT_FALSE(viewOf(h, "Hero").aiming);
    EXPECT_FALSE(viewOf(h, "Hunter").aiming);  // everyone is far from it
    h.at("Hunter")->setPosition({0, 0, 16});  // 6 m from the foe, in its pistol's reach
    h.run(0.5f);
    EXPECT_TRUE(viewOf(h, "Hunter").aiming);
    h.get<Health>("Hunter")->takeDamage(1000);
    EXPECT_FALSE(viewOf(h, "Hunter").aiming);  // the dead aim at nothing
}

TEST(CharacterView, HealthHitsAndDeathFollowTheKit) {
    Headless h;
    ASSERT_TRUE(h.load(kField));
    h.step();
    CharacterView foe = viewOf(h, "Foe");
    EXPECT_FLOAT_EQ(foe.health, 20.0f);
    EXPECT_FLOAT_EQ(foe.maxHealth, 20.0f);
    EXPECT_EQ(foe.hitsTaken, 0);
    EXPECT_EQ(foe.lastHitTime, -1.0);
    EXPECT_TRUE(foe.standing());

    auto* hp = h.get<Health>("Foe");
    h.run(0.5f);
    ASSERT_TRUE(hp->takeDamage(5));
    double hitAt = h.engine.time();
    h.run(0.5f);
    foe = viewOf(h, "Foe");
    EXPECT_FLOAT_EQ(foe.health, 15.0f);
    EXPECT_FLOAT_EQ(foe.fraction(), 0.75f);
    EXPECT_EQ(foe.hitsTaken, 1);
    EXPECT_EQ(foe.lastHitTime, hitAt);
    EXPECT_FALSE(foe.dead);

    ASSERT_TRUE(hp->takeDamage(15));
    foe = viewOf(h, "Foe");
    EXPECT_TRUE(foe.dead);
    EXPECT_FALSE(foe.standing());
    EXPECT_EQ(foe.hitsTaken, 2);
    EXPECT_FALSE(hp->takeDamage(5));  // ignored by the kit: not counted either
    EXPECT_EQ(viewOf(h, "Foe").hitsTaken, 2);

    // A death that took no health (a game's kill signal calls the death entry).
    h.get<Character>("Ally")->deathEntry();
    CharacterView ally = viewOf(h, "Ally");
    EXPECT_TRUE(ally.dead);
    EXPECT_GT(ally.health, 0.0f);
    EXPECT_FALSE(ally.standing());
}

TEST(CharacterView, AttacksReportWhereTheyEnded) {
    struct Case {
        const char* what;
        int weapon;           // index in the hero's arsenal
        Vec3 dir;
        Vec3 foeAt;
        bool allyAway;        // the ally steps out of the line of fire
        ShotEnd end;
        Vec3 to;              // where the attack ends (chest height 1.3)
        bool damaged;         // the foe lost health
    };
    const Case cases[] = {
        {"a shot at the foe", 1, {0, 0, 1}, {0, 0, 10}, true, ShotEnd::Hit, {0, 1.3f, 9.5f}, true},
        {"a shot passes through the ally", 1, {0, 0, 1}, {0, 0, 10}, false, ShotEnd::Hit, {0, 1.3f, 9.5f}, true},
        {"a shot into the wall", 1, {-1, 0, 0}, {0, 0, 10}, true, ShotEnd::Blocked, {-9.5f, 1.3f, 0}, false},
        {"a shot into the open", 2, {0, 0, -1}, {0, 0, 10}, true, ShotEnd::Missed, {0, 1.3f, -60}, false},
        {"a shot past the foe's range", 1, {0, 0, 1}, {0, 0, 40}, true, ShotEnd::Missed, {0, 1.3f, 30}, false},
        {"a swing in reach", 0, {}, {0, 0, 1.2f}, true, ShotEnd::Hit, {0, 1.3f, 1.2f}, true},
        {"a swing at the air", 0, {}, {0, 0, 10}, true, ShotEnd::Missed, {0, 1.3f, 1.4f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Headless h;
        ASSERT_TRUE(h.load(kField));
        h.at("Foe")->setPosition(c.foeAt);
        if (c.allyAway) h.at("Ally")->setPosition({20, 0, 0});
        h.step();
        auto* arsenal = h.get<Arsenal>("Hero");
        arsenal->equip(c.weapon);
        h.step();
        CharacterView before = viewOf(h, "Hero");
        EXPECT_EQ(before.shotEnd, ShotEnd::None);
        EXPECT_EQ(before.lastShotTime, -1.0);

        arsenal->attack(c.dir);
        CharacterView v = viewOf(h, "Hero");
        EXPECT_EQ(v.shots, before.shots + 1);
        EXPECT_EQ(v.lastShotTime, h.engine.time());
        EXPECT_EQ(v.shotEnd, c.end);
        expectNear(v.shotFrom, {0, 1.3f, 0}, 1e-4f, "from");
        expectNear(v.shotTo, c.to, 0.02f, "to");
        EXPECT_EQ(viewOf(h, "Foe").hitsTaken, c.damaged ? 1 : 0);
    }
}
