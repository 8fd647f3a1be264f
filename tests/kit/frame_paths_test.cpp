// The shortcuts the per-frame paths take: world transforms kept between moves,
// contacts looked for only around triggers, store keys read without lookups.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/physics.h"
#include "game/match/KitCharacter.h"
#include "kit/kit.h"
#include "tests/kit/kit_fixture.h"

using dw::game::KitCharacter;

using kittest::Headless;
using namespace dw;

namespace {

// Counts trigger entries per object name of the other side.
class EnterCount : public Component {
    DW_COMPONENT(EnterCount)
public:
    std::map<std::string, int> enters;
    void onTriggerEnter(Collider& other) override { ++enters[other.object()->name]; }
};

}  // namespace
DW_REGISTER(EnterCount);

namespace {

// World position from the local values alone, walking the parents.
Vec3 expectedPosition(const SceneObject* o) {
    Vec3 p = o->localPosition();
    for (const SceneObject* a = o->parent(); a; a = a->parent())
        p = a->localPosition() + a->localRotation() * a->localScale().scaled(p);
    return p;
}

void expectNear(Vec3 got, Vec3 want, const std::string& step) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << step;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << step;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << step;
}

}  // namespace

TEST(framePaths, WorldTransformsFollowEveryMoveOfTheObjectOrAnAncestor) {
    Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [
      {"name": "A", "position": [1, 0, 2], "rotation": [0, 30, 0], "children": [
        {"name": "B", "position": [0, 1, 3], "scale": 2, "children": [
          {"name": "C", "position": [1, 0, 0], "rotation": [0, 45, 0]}]}]},
      {"name": "D", "position": [-4, 0, 0], "rotation": [0, -90, 0]}]})"));
    SceneObject* a = h.obj("A");
    SceneObject* b = h.obj("A/B");
    SceneObject* c = h.obj("A/B/C");
    SceneObject* d = h.obj("D");
    // Each step moves something; C and B are read after every one, so a kept
    // transform that missed the move shows.
    struct Step {
        const char* what;
        void (*apply)(SceneObject*, SceneObject*, SceneObject*, SceneObject*);
    };
    const Step steps[] = {
        {"root moved", [](SceneObject* a, SceneObject*, SceneObject*, SceneObject*) { a->setLocalPosition({5, 0, 5}); }},
        {"middle turned", [](SceneObject*, SceneObject* b, SceneObject*, SceneObject*) { b->setLocalRotation(Quat::euler({0, 60, 0})); }},
        {"root scaled", [](SceneObject* a, SceneObject*, SceneObject*, SceneObject*) { a->setLocalScale({1, 3, 1}); }},
        {"leaf placed in the world", [](SceneObject*, SceneObject*, SceneObject* c, SceneObject*) { c->setPosition({2, 2, 2}); }},
        {"middle rotated by", [](SceneObject*, SceneObject* b, SceneObject*, SceneObject*) { b->rotate({0, 15, 0}); }},
        {"root turned by angles", [](SceneObject* a, SceneObject*, SceneObject*, SceneObject*) { a->setLocalEulerAngles({0, 120, 0}); }},
        {"root rotated in the world", [](SceneObject* a, SceneObject*, SceneObject*, SceneObject*) { a->setRotation(Quat::euler({0, 10, 0})); }},
        {"middle moved to another root", [](SceneObject*, SceneObject* b, SceneObject*, SceneObject* d) { b->setParent(d); }},
        {"old root moved (no longer above)", [](SceneObject* a, SceneObject*, SceneObject*, SceneObject*) { a->setPosition({-9, 0, -9}); }},
        {"new root moved", [](SceneObject*, SceneObject*, SceneObject*, SceneObject* d) { d->translate({0, 0, 7}); }},
        {"middle back without keeping", [](SceneObject* a, SceneObject* b, SceneObject*, SceneObject*) { b->setParent(a, false); }},
        {"middle moved, then root", [](SceneObject* a, SceneObject* b, SceneObject*, SceneObject*) {
             b->setLocalPosition({0, 0, -2});
             a->setLocalPosition({3, 1, 0});
         }},
    };
    expectNear(c->position(), expectedPosition(c), "loaded");
    for (const Step& s : steps) {
        s.apply(a, b, c, d);
        expectNear(c->position(), expectedPosition(c), s.what);
        expectNear(b->position(), expectedPosition(b), s.what);
        // A point in C's space agrees with C's own position, and maps back.
        Vec3 local{0.5f, 0.25f, -1};
        Vec3 w = c->transformPoint(local);
        expectNear(c->transformPoint({}), c->position(), s.what);
        expectNear(c->inverseTransformPoint(w), local, s.what);
    }
    // Only the middle read before the root moves: the leaf still follows.
    b->position();
    a->setLocalPosition({0, 4, 0});
    expectNear(c->position(), expectedPosition(c), "leaf read after a move seen by its parent only");
}

TEST(framePaths, ContactsBeginOncePerEntryAndOnlyWhereATriggerTakesPart) {
    // A trigger sweeps along a row of touching bodies; a second trigger sits off
    // the row; a long trigger far away overlaps one body only through its far end.
    std::string objs = R"(
      {"name": "Zone", "position": [-5, 0, 0], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 1, "isTrigger": true}, {"type": "EnterCount"},
        {"type": "Collider", "shape": "sphere", "radius": 0.5}]},
      {"name": "Side", "position": [15, 0, 1.2], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 0.5, "isTrigger": true}, {"type": "EnterCount"}]},
      {"name": "Long", "position": [50, 0, 10], "components": [
        {"type": "Collider", "shape": "box", "size": [100, 1, 1], "isTrigger": true}, {"type": "EnterCount"}]},
      {"name": "Short", "position": [70, 0, 10], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 0.5, "isTrigger": true}, {"type": "EnterCount"}]},
      {"name": "Far", "position": [80, 0, 10], "components": [
        {"type": "Collider", "shape": "capsule", "radius": 0.3, "height": 1.8}, {"type": "EnterCount"}]},
      {"name": "Off", "active": false, "position": [10, 0, 0], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 0.5}, {"type": "EnterCount"}]})";
    const int kBodies = 30;
    for (int i = 0; i < kBodies; ++i)
        objs += R"(, {"name": "B)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) +
                R"(, 0, 0], "components": [{"type": "Collider", "shape": "capsule", "radius": 0.6, "height": 1.8},
                   {"type": "EnterCount"}]})";
    Headless h;
    ASSERT_TRUE(h.load("{\"objects\": [" + objs + "]}"));
    SceneObject* zone = h.obj("Zone");
    for (float x = -5; x <= 35; x += 0.25f) {
        zone->setPosition({x, 0, 0});
        h.step();
    }
    auto& zoneSeen = h.get<EnterCount>("Zone")->enters;
    for (int i = 0; i < kBodies; ++i) {
        std::string n = "B" + std::to_string(i);
        auto& seen = h.get<EnterCount>(n)->enters;
        EXPECT_EQ(zoneSeen[n], 1) << n;
        // Touching bodies are no contact; the zone's own solid part is none either.
        EXPECT_EQ(seen.size(), 1u) << n;
        EXPECT_EQ(seen["Zone"], 1) << n;
    }
    EXPECT_EQ(zoneSeen.count("Zone"), 0u);
    EXPECT_EQ(zoneSeen["Side"], 1);
    EXPECT_EQ(h.get<EnterCount>("Side")->enters["Zone"], 1);
    EXPECT_EQ(zoneSeen.count("Off"), 0u);
    EXPECT_TRUE(h.get<EnterCount>("Off")->enters.empty());
    // Found through the long trigger's reach, past a nearer one that does not touch it.
    EXPECT_EQ(h.get<EnterCount>("Far")->enters, (std::map<std::string, int>{{"Long", 1}}));
    EXPECT_EQ(h.get<EnterCount>("Long")->enters, (std::map<std::string, int>{{"Far", 1}, {"Short", 1}}));
    // Leaving and coming back is a new entry.
    zone->setPosition({100, 0, 0});
    h.step();
    zone->setPosition({10, 0, 0});
    h.step();
    // The neighbours 1 m away touch the zone (r 1) too, bodies (r 0.6) 2 m away do not.
    EXPECT_EQ(zoneSeen["B9"], 2);
    EXPECT_EQ(zoneSeen["B10"], 2);
    EXPECT_EQ(zoneSeen["B11"], 2);
    EXPECT_EQ(zoneSeen["B8"], 1);
    EXPECT_EQ(zoneSeen["B12"], 1);
    EXPECT_EQ(zoneSeen.count("Off"), 0u);
}

TEST(framePaths, AKeyWrittenAfterCharactersStartedReadingIsSeen) {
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
    h.step();
    EXPECT_EQ(z->morretodos, 1);
    EXPECT_FALSE(z->alive);
}
