// Trigger contacts: each entry begins once, and only where a trigger takes part,
// however far a trigger reaches.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/physics.h"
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

