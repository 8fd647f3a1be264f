// The kit's crowd bookkeeping: neighbour queries visit movers in one fixed
// order (cells x-major, then z, registration order within a cell) whichever
// grid layout the crowd's spread picks, since pushes and targets depend on
// that order; removal keeps the survivors' order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "kit/kit.h"
#include "tests/support/headless.h"

using namespace dw;
using namespace dw::kit;

namespace {

// `count` bodies (radius 0.5: cells 1 m across) on a scatter of `spread` metres,
// several to a cell, plus one `far` away when asked: a compact crowd gets a slot
// per cell, a spread one hashed buckets.
std::string crowd(int count, float spread, bool far) {
    std::string objs;
    uint32_t seed = 11;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float x = spread * static_cast<float>(seed >> 8) / 16777216.0f - spread / 2;
        seed = seed * 1664525u + 1013904223u;
        float z = spread * static_cast<float>(seed >> 8) / 16777216.0f - spread / 2;
        if (!objs.empty()) objs += ",";
        objs += R"({"name": "M)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 0, " +
                std::to_string(z) + R"(], "components": [{"type": "Character", "gravity": 0}, {"type": "Actor", "side": )" +
                std::to_string(i % 3) + "}]}";
    }
    if (far)
        objs += R"(, {"name": "Far", "position": [900, 0, -700], "components": [{"type": "Character", "gravity": 0}]})";
    return "{\"objects\": [" + objs + "]}";
}

int cellOf(float v) { return static_cast<int>(std::floor(v)); }

// What a query must visit: the movers in the cells it covers, in the fixed order.
std::vector<Character*> expected(World& w, float x, float z, float r) {
    std::vector<const World::Entry*> in;
    for (const World::Entry& e : w.movers())
        if (cellOf(e.x) >= cellOf(x - r) && cellOf(e.x) <= cellOf(x + r) && cellOf(e.z) >= cellOf(z - r) &&
            cellOf(e.z) <= cellOf(z + r))
            in.push_back(&e);
    std::stable_sort(in.begin(), in.end(), [](const World::Entry* a, const World::Entry* b) {
        return cellOf(a->x) != cellOf(b->x) ? cellOf(a->x) < cellOf(b->x) : cellOf(a->z) < cellOf(b->z);
    });
    std::vector<Character*> out;
    for (auto* e : in) out.push_back(e->c);
    return out;
}

std::vector<Character*> visited(World& w, float x, float z, float r) {
    std::vector<Character*> out;
    w.forMoversNear(x, z, r, [&](const World::Entry& e) {
        out.push_back(e.c);
        return true;
    });
    return out;
}

}  // namespace

TEST(KitWorld, NeighbourQueriesVisitInOneOrderInEitherGridLayout) {
    for (bool far : {false, true}) {
        SCOPED_TRACE(far ? "spread crowd (hashed buckets)" : "compact crowd (a slot per cell)");
        dwtest::Headless h;
        ASSERT_TRUE(h.load(crowd(400, 12.0f, far)));
        h.step();
        World& w = World::of(*h.engine.scene());
        ASSERT_EQ(w.movers().size(), far ? 401u : 400u);
        int nonEmpty = 0;
        for (float x = -7.0f; x <= 7.0f; x += 1.37f)
            for (float z = -7.0f; z <= 7.0f; z += 1.61f)
                for (float r : {0.2f, 1.0f, 2.5f}) {
                    auto want = expected(w, x, z, r);
                    nonEmpty += !want.empty();
                    ASSERT_EQ(visited(w, x, z, r), want) << "at " << x << ", " << z << " within " << r;
                }
        EXPECT_GT(nonEmpty, 100);  // the queries met the crowd
    }
}

TEST(KitWorld, RemovingBodiesKeepsTheOthersInRegistrationOrderAndOutOfQueries) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(crowd(300, 8.0f, false)));
    h.step();
    Scene& s = *h.engine.scene();
    World& w = World::of(s);
    std::vector<Character*> before;
    for (const auto& e : w.movers()) before.push_back(e.c);
    // Every third one at once, the first and the last among them.
    std::vector<Character*> kept;
    for (size_t i = 0; i < before.size(); ++i) {
        if (i % 3 == 0 || i + 1 == before.size()) s.destroy(before[i]->object());
        else kept.push_back(before[i]);
    }
    h.step();
    EXPECT_EQ(w.registered(), kept.size());
    std::vector<Character*> after;
    for (const auto& e : w.movers()) after.push_back(e.c);
    EXPECT_EQ(after, kept);
    EXPECT_EQ(visited(w, 0, 0, 20.0f).size(), kept.size());
    EXPECT_EQ(visited(w, 0.5f, 0.5f, 1.0f), expected(w, 0.5f, 0.5f, 1.0f));

    // One added after the removals comes last; removing it again leaves the rest as they were.
    SceneObject* o = s.createObject("Late");
    o->addComponent<Character>()->gravity = 0;
    h.step();
    ASSERT_EQ(w.movers().size(), kept.size() + 1);
    EXPECT_EQ(w.movers().back().c, o->getComponent<Character>());
    s.destroy(o);
    h.step();
    after.clear();
    for (const auto& e : w.movers()) after.push_back(e.c);
    EXPECT_EQ(after, kept);
}
