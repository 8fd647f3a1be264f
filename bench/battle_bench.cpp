// The battle match: the cost of one frame with all 16 fighters alive and
// fighting (targeting, shots, ray casts, the shrinking ring, the HUD), and a
// whole autoplay battle from the flight to the menu loader.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "apps/driver/driver.h"
#include "bench/allocations.h"
#include "game/match/KitCharacter.h"
#include "kit/health.h"
#include "kit/weapons.h"

using dw::game::KitCharacter;

namespace {

using json = nlohmann::json;

void BM_BattleFrameSixteenFighters(benchmark::State& state) {
    dw::Driver d;
    d.store().setInt("hero", 1);
    d.store().setInt("modo", 0);
    d.engine().random().setSeed(3);
    d.handle({{"cmd", "autoplay"}, {"on", true}});
    if (!d.handle({{"cmd", "load"}, {"scene", "gameplay"}}).value("ok", false)) {
        state.SkipWithError("gameplay did not load");
        return;
    }
    const float dt = d.frameTime();
    for (int i = 0; i < 30; ++i) d.stepFrame(dt);
    // Nobody dies, so every frame has all 16 fighters hunting and shooting.
    std::vector<KitCharacter*> fighters;
    for (auto* c : d.engine().scene()->findComponentsOf<KitCharacter>()) {
        fighters.push_back(c);
        if (auto* h = c->health()) h->maxHealth = h->health = 1.0e9f;
    }
    if (fighters.size() != 16) {
        state.SkipWithError("expected 16 fighters");
        return;
    }
    d.engine().input().mouseDown(0, {640, 360});  // the ring starts shrinking
    for (int i = 0; i < 600; ++i) d.stepFrame(dt);  // let them meet
    auto shots = [&] {
        long long n = 0;
        for (auto* c : fighters)
            if (auto* a = c->object()->getComponent<dw::kit::Arsenal>()) n += a->shots;
        return n;
    };
    long long shots0 = shots();
    long long allocs = 0;
    for (auto _ : state) {
        dw::bench::AllocationWindow a;
        d.stepFrame(dt);
        allocs += a.count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["shots_per_frame"] =
        static_cast<double>(shots() - shots0) / static_cast<double>(state.iterations());
    state.counters["alive"] = d.store().getInt("totalalive");
}
BENCHMARK(BM_BattleFrameSixteenFighters)->Unit(benchmark::kMicrosecond);

// One whole match per iteration: 5 s of flight, the fight, 4 s of end screen.
void BM_WholeAutoplayBattle(benchmark::State& state) {
    const int modo = static_cast<int>(state.range(0));
    double played = 0, frames = 0;
    for (auto _ : state) {
        dw::Driver d;
        json a = d.handle({{"cmd", "battlematch"}, {"modo", modo}, {"seed", 7}, {"print", false}});
        if (a.value("outcome", "") != "scene loaded") {
            state.SkipWithError(("the match did not reach the menu loader: " + a.dump().substr(0, 300)).c_str());
            return;
        }
        // Real time a player would spend: every frame at the driver's frame time.
        frames += static_cast<double>(d.engine().frameCount());
        played += static_cast<double>(d.engine().frameCount()) * d.frameTime();
    }
    // Seconds of play per second of computing.
    state.counters["x_realtime"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeAutoplayBattle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
