// Trigger contacts: each entry begins once, and only where a trigger takes part,
// however far a trigger reaches.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "engine/core/physics.h"
#include "engine/services/services.h"
#include "tests/support/headless.h"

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

TEST(Contacts, BeginOncePerEntryAndOnlyWhereATriggerTakesPart) {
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
    dwtest::Headless h;
    ASSERT_TRUE(h.load("{\"objects\": [" + objs + "]}"));
    SceneObject* zone = h.at("Zone");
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


namespace {

// Checks every ray against the plain scan over all colliders in order.
struct RayCheck {
    const Physics& physics;
    const Scene& scene;
    int hits = 0, rays = 0;
    void operator()(Ray ray, float maxDistance, bool triggers, const SceneObject* ignore) {
        ++rays;
        auto got = physics.raycast(scene, ray, maxDistance, triggers, ignore);
        auto want = physics.raycastEveryCollider(scene, ray, maxDistance, triggers, ignore);
        ASSERT_EQ(got.has_value(), want.has_value()) << "ray " << rays;
        if (!want) return;
        ++hits;
        ASSERT_EQ(got->collider, want->collider) << "ray " << rays << " at " << want->distance;
        ASSERT_EQ(got->distance, want->distance);
        ASSERT_EQ(got->point, want->point);
    }
};

}  // namespace

TEST(Raycast, FindsWhatTheScanOverEveryColliderFindsWhileBodiesMove) {
    // A crowd of every shape over a field, with triggers, switched-off ones,
    // scaled and turned ones, bodies under moving parents, exact twins (ties),
    // walls and a floor; between rays bodies walk, teleport, turn, grow,
    // change parents, switch off, die and are born, as in a frame.
    dwtest::Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [200, 1, 200]}]},
      {"name": "Wall", "position": [10, 1, 0], "components": [{"type": "Collider", "size": [1, 3, 40]}]}]})"));
    Scene& s = *h.engine.scene();
    Random r;
    r.setSeed(22);
    auto pick = [&](int n) { return r.range(0, n - 1); };  // one of 0..n-1
    auto place = [&](SceneObject* o) {
        o->setPosition({r.range(-40.0f, 40.0f), r.range(0.0f, 2.0f), r.range(-40.0f, 40.0f)});
    };
    auto shapeUp = [&](Collider* c) {
        c->shape = static_cast<ColliderShape>(pick(3));
        c->radius = r.range(0.2f, 1.2f);
        c->height = r.range(0.5f, 3.0f);
        c->size = {r.range(0.2f, 3.0f), r.range(0.2f, 3.0f), r.range(0.2f, 3.0f)};
        if (pick(3) == 0) c->center = {r.range(-1.0f, 1.0f), r.range(0.0f, 1.5f), r.range(-1.0f, 1.0f)};
        c->isTrigger = pick(6) == 0;
    };
    std::vector<SceneObject*> bodies;
    auto spawn = [&](SceneObject* parent) {
        SceneObject* o = s.createObject("Body" + std::to_string(bodies.size()), parent);
        if (parent) o->setLocalPosition({r.range(-2.0f, 2.0f), r.range(0.0f, 2.0f), r.range(-2.0f, 2.0f)});
        else place(o);
        shapeUp(o->addComponent<Collider>());
        if (pick(8) == 0) shapeUp(o->addComponent<Collider>());  // two on one object
        bodies.push_back(o);
        return o;
    };
    for (int i = 0; i < 400; ++i) spawn(i > 40 && pick(10) == 0 ? bodies[pick(40)] : nullptr);
    for (int i = 0; i < 20; ++i) {  // twins: the same shape at the same place
        SceneObject* a = bodies[pick(200)];
        if (a->parent()) continue;
        SceneObject* b = s.instantiate(*a, a->position(), a->rotation());
        bodies.push_back(b);
    }
    RayCheck check{h.engine.physics(), s};
    auto someRays = [&](int count) {
        for (int k = 0; k < count; ++k) {
            SceneObject* from = bodies[pick(static_cast<int>(bodies.size()))];
            Vec3 o{r.range(-50.0f, 50.0f), r.range(-1.0f, 4.0f), r.range(-50.0f, 50.0f)};
            Vec3 d{r.range(-1.0f, 1.0f), r.range(-0.3f, 0.3f), r.range(-1.0f, 1.0f)};
            float len = r.range(0.0f, 60.0f);
            const SceneObject* ignore = nullptr;
            switch (pick(6)) {
                case 0:  // a shot from inside a body, past itself (the guns, the aim assist)
                    o = from->position() + Vec3{0, 1.2f, 0};
                    ignore = from;
                    break;
                case 1:  // a camera looking down from above, to the far clip
                    o = {r.range(-30.0f, 30.0f), 25.0f, r.range(-30.0f, 30.0f)};
                    d = {r.range(-0.3f, 0.3f), -1.0f, r.range(-0.3f, 0.3f)};
                    len = 500.0f;
                    break;
                case 2:  // straight along an axis, or straight down
                    d = pick(3) == 0 ? Vec3{0, -1, 0} : (pick(2) ? Vec3{1, 0, 0} : Vec3{0, 0, -1});
                    break;
                case 3:  // from outside the field
                    o = {pick(2) ? -300.0f : 300.0f, 1.0f, r.range(-60.0f, 60.0f)};
                    d = {o.x < 0 ? 1.0f : -1.0f, 0, r.range(-0.2f, 0.2f)};
                    len = 1000.0f;
                    break;
                default: break;
            }
            bool triggers = pick(2) == 0;
            check({o, d}, len, triggers, ignore);
            if (::testing::Test::HasFatalFailure()) return;
        }
    };
    for (int round = 0; round < 60; ++round) {
        someRays(40);
        if (HasFatalFailure()) return;
        for (int k = 0; k < 60; ++k) {
            SceneObject* o = bodies[pick(static_cast<int>(bodies.size()))];
            switch (pick(12)) {
                case 0: place(o); break;  // a teleport
                case 1: o->setRotation(Quat::euler({0, r.range(0.0f, 360.0f), r.range(0.0f, 30.0f)})); break;
                case 2: o->setLocalScale(Vec3::one() * r.range(0.5f, 2.5f)); break;
                case 3: o->setParent(pick(2) ? bodies[pick(40)] : nullptr); break;
                case 4: o->setActive(!o->activeSelf()); break;
                case 5: o->getComponent<Collider>()->enabled = pick(2) == 0; break;
                default:  // a step of a walk
                    o->setPosition(o->position() + Vec3{r.range(-0.3f, 0.3f), 0, r.range(-0.3f, 0.3f)});
            }
            if (k % 10 == 0) someRays(2);
            if (HasFatalFailure()) return;
        }
        if (round % 5 == 4) {  // deaths and births, completed with the frame
            for (int k = 0; k < 10; ++k) {
                size_t at = static_cast<size_t>(41 + pick(static_cast<int>(bodies.size()) - 41));
                s.destroy(bodies[at]);
                bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(at));
            }
            someRays(10);
            if (HasFatalFailure()) return;
            h.step();
            for (int k = 0; k < 10; ++k) spawn(nullptr);
        }
    }
    // Odd rays: from far away, without a direction, of no length or a huge one.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 inside = bodies[0]->position();
    struct Odd { Vec3 origin, direction; float length; };
    for (const Odd& odd : {Odd{{1e30f, 1, 0}, {-1, 0, 0}, 1e6f}, Odd{{1e7f, 1, 3}, {-1, 0, 0}, 2e7f},
                           Odd{inside, {0, 0, 0}, 10}, Odd{inside, {nan, 0, 1}, 10}, Odd{{0, 1, 0}, {1, 0, 1}, inf},
                           Odd{inside, {1, 0, 0}, 0}, Odd{inside, {1, 0, 0}, -1}, Odd{inside, {1, 0, 0}, nan}}) {
        check({odd.origin, odd.direction}, odd.length, true, nullptr);
        if (HasFatalFailure()) return;
    }
    // The rays met something often and missed often.
    EXPECT_GT(check.hits, check.rays / 4);
    EXPECT_LT(check.hits, check.rays);
}
