// Per-frame cost of the character kit and its game hooks: N wave enemies
// fighting three houses, the player's hero (autoplay) and two support heroes.
// Enemies and houses are made very tough so that N stay alive while measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "game/match/AutoPilot.h"
#include "kit/kit.h"

using dw::game::AutoPilot;

namespace {

std::string fieldScene(int enemies) {
    std::string objs = R"(
      {"name": "Casa1", "template": "kit_house", "position": [0, 0, 0]},
      {"name": "Casa2", "template": "kit_house", "position": [30, 0, 0]},
      {"name": "Casa3", "template": "kit_house", "position": [15, 0, 26]},
      {"name": "Hero", "template": "kit_hero1", "position": [15, 0, 8]},
      {"name": "S1", "template": "kit_support2", "position": [13, 0, 8]},
      {"name": "S2", "template": "kit_support3", "position": [17, 0, 8]})";
    for (int i = 0; i < enemies; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(enemies);
        float r = 14.0f + static_cast<float>(i % 5);
        objs += R"(, {"name": "Z)" + std::to_string(i) + R"(", "template": "kit_zombie", "position": [)" +
                std::to_string(15 + r * std::cos(a)) + ", 0, " + std::to_string(9 + r * std::sin(a)) + "]}";
    }
    return "{\"objects\": [" + objs + "]}";
}

void toughen(dw::Scene& s) {
    for (auto& o : s.objects())
        if (auto* h = o->getComponent<dw::kit::Health>()) {
            h->maxHealth = 1e9f;
            h->health = 1e9f;
        }
}

void BM_KitFight(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    dw::SettingsStore store;
    dw::Engine engine(store);
    store.setInt("onda", 3);
    store.setInt("zombies", n);
    std::string err;
    if (!engine.loadSceneFromText("bench", fieldScene(n), &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    toughen(*engine.scene());
    AutoPilot::attach(engine);
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 600; ++i) {  // walk up and engage
        AutoPilot::beforeFrame(engine);
        engine.step(dt);
    }
    int alive = 0;
    for (auto* c : engine.scene()->findComponentsOf<dw::kit::Character>())
        alive += c->alive && !c->structure ? 1 : 0;
    for (auto _ : state) {
        AutoPilot::beforeFrame(engine);
        engine.step(dt);
    }
    state.counters["characters"] = alive;
    auto& w = dw::kit::World::of(*engine.scene());
    state.counters["perQuery"] = w.queries ? static_cast<double>(w.candidates) / static_cast<double>(w.queries) : 0;
    long long shots = 0;
    for (auto* a : engine.scene()->findComponentsOf<dw::kit::Arsenal>()) shots += a->shots;
    state.counters["attacks"] = static_cast<double>(shots);
}
// A fixed window (50 s of game time after the engagement) keeps runs comparable.
BENCHMARK(BM_KitFight)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
