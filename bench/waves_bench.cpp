// The wave-defence match: per-frame cost with N live enemies (kit behaviour,
// movement, contacts, the controller, the HUD), and a whole autoplay match.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "apps/driver/driver.h"
#include "bench/allocations.h"
#include "game/match/KitCharacter.h"
#include "game/match/KitHealth.h"
#include "game/match/waves.h"
#include "kit/world.h"

using dw::game::KitCharacter;
using dw::game::KitHealth;
using dw::game::waves;

namespace {

double peakResidentMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int liveEnemies(dw::Scene& s) {
    int n = 0;
    for (auto* c : s.findComponentsOf<KitCharacter>())
        if (c->modojogo == 2 && c->alive) ++n;
    return n;
}

// A match scene holding `enemies` live enemies that keep fighting (houses and
// hero cannot fall) and no further waves in the measured stretch.
void setUp(dw::Driver& d, int enemies) {
    d.store().setInt("hero", 1);
    d.engine().random().setSeed(3);
    d.handle({{"cmd", "load"}, {"scene", "wave0"}});
    dw::Scene& s = *d.engine().scene();
    for (const char* p : {"Houses/Casa1", "Houses/Casa2", "Houses/Casa3", "Heroes/Hero1"}) {
        auto* h = s.findPath(p)->getComponent<KitHealth>();
        h->maxHealth = h->health = 1.0e12f;
    }
    waves* w = s.findComponentOf<waves>();
    dw::Random& r = d.engine().random();
    for (int i = liveEnemies(s); i < enemies; ++i) {
        // Spread over the map, as several waves would leave them.
        dw::Vec3 at{r.range(-13.0f, 50.0f), 0.0f, r.range(-31.0f, 57.0f)};
        s.instantiate(*w->inimigos.get(), at, dw::Quat::identity());
    }
    for (int i = 0; i < 30; ++i) d.stepFrame(d.frameTime());  // starts, first targets
}

void BM_WaveMatchFrame(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    dw::Driver d;
    setUp(d, enemies);
    int sinceSetUp = 0;
    long long allocs = 0;
    for (auto _ : state) {
        // The stretch ends before the first wave (30 s), which would change the count.
        if (++sinceSetUp > 1500) {
            state.PauseTiming();
            setUp(d, enemies);
            sinceSetUp = 0;
            state.ResumeTiming();
        }
        dw::bench::AllocationWindow a;
        d.stepFrame(d.frameTime());
        allocs += a.count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["enemies"] = liveEnemies(*d.engine().scene());
    state.counters["peak_MB"] = peakResidentMB();
    auto& w = dw::kit::World::of(*d.engine().scene());
    state.counters["perQuery"] = w.queries ? static_cast<double>(w.candidates) / static_cast<double>(w.queries) : 0;
}
// 400 shows whether the cost still grows in step with the enemies; 1,000 and
// 5,000 are crowds, set beside BM_CrowdReference at the same counts.
BENCHMARK(BM_WaveMatchFrame)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(1000)->Arg(5000)
    ->Unit(benchmark::kMicrosecond);

// The frame in which 5,000 bodies are removed at once: every enemy dies in one
// frame (as on the kill-all signal), and each removes itself 5 s later.
void BM_WaveFrameRemoving5000(benchmark::State& state) {
    for (auto _ : state) {
        auto d = std::make_unique<dw::Driver>();
        setUp(*d, 5000);
        dw::Engine& e = d->engine();
        dw::Scene& s = *e.scene();
        size_t before = s.objectCount();
        for (auto* c : s.findComponentsOf<KitCharacter>())
            if (c->modojogo == 2) c->deathEntry();
        const float dt = d->frameTime();
        for (double until = e.time() + 4.9; e.time() < until;) d->stepFrame(dt);
        double longest = 0;
        for (int i = 0; i < 30 && s.objectCount() == before; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            d->stepFrame(dt);
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        state.SetIterationTime(longest);
        state.counters["objects_removed"] = static_cast<double>(before - s.objectCount());
    }
}
BENCHMARK(BM_WaveFrameRemoving5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole match played by the autoplay controller, from the load to "rank".
void BM_WaveMatchAutoplay(benchmark::State& state) {
    double simulated = 0;
    int wavesPlayed = 0;
    for (auto _ : state) {
        dw::Driver d;
        auto a = d.handle({{"cmd", "wavematch"}, {"scene", state.range(0) ? "wave1" : "wave0"}, {"seed", 7},
                           {"print", false}, {"max_seconds", 7200}});
        if (!a.value("ok", false) || a.value("loaded", nlohmann::json()) != "rank") {
            state.SkipWithError(("the match did not reach rank: " + a.dump().substr(0, 300)).c_str());
            return;
        }
        simulated += a["gameSeconds"].get<double>();
        wavesPlayed = static_cast<int>(a["waves"].size());
    }
    state.counters["sim_seconds_per_wall_second"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["waves"] = wavesPlayed;
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_WaveMatchAutoplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
