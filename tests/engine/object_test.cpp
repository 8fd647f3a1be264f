// Objects' world transforms: kept between moves, and right after every move of
// the object or of any object above it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless.h"

using namespace dw;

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

TEST(Objects, WorldTransformsFollowEveryMoveOfTheObjectOrAnAncestor) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [
      {"name": "A", "position": [1, 0, 2], "rotation": [0, 30, 0], "children": [
        {"name": "B", "position": [0, 1, 3], "scale": 2, "children": [
          {"name": "C", "position": [1, 0, 0], "rotation": [0, 45, 0]}]}]},
      {"name": "D", "position": [-4, 0, 0], "rotation": [0, -90, 0]}]})"));
    SceneObject* a = h.at("A");
    SceneObject* b = h.at("A/B");
    SceneObject* c = h.at("A/B/C");
    SceneObject* d = h.at("D");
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
