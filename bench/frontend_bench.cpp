// One frame of the main menu (the scene loads are in scene_load_bench.cpp).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

// One frame of the menu as the player sees it after the first-run grant.
void BM_FrontendMenuFrame(benchmark::State& state) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    store.setInt("level", 1);
    store.setInt("hero", 1);
    for (int n = 1; n <= 3; ++n) store.setInt("block" + std::to_string(n), 2);
    std::string err;
    if (!engine.loadSceneNow("menu", &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    engine.step(1.0f / 60);
    for (auto _ : state) engine.step(1.0f / 60);
    state.SetLabel(std::to_string(engine.scene()->objectCount()) + " objects");
}
BENCHMARK(BM_FrontendMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
