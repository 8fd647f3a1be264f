// Loading each scene of the front end's path by name (parse, build, creation
// steps, and the first frame's start steps), and one frame of the main menu.
#include <benchmark/benchmark.h>

#include "engine/ads.h"
#include "engine/engine.h"

namespace {

void BM_FrontendSceneLoad(benchmark::State& state, const char* name) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    dw::HeadlessAds ads(engine);
    engine.addService(&ads);
    engine.settings["ads_ready"] = "0";  // keep the log from growing
    store.setInt("hero", 1);
    for (auto _ : state) {
        std::string err;
        if (!engine.loadSceneNow(name, &err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        engine.scene()->runStarts();
        benchmark::DoNotOptimize(engine.scene()->objectCount());
    }
    state.SetLabel(std::to_string(engine.scene() ? engine.scene()->objectCount() : 0) + " objects");
}
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, intro, "intro")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, nome, "nome")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, loadmenu, "loadmenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, loadmenu2, "loadmenu2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, loadgame0, "loadgame0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, loadgame1, "loadgame1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, menu, "menu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrontendSceneLoad, voo, "voo")->Unit(benchmark::kMillisecond);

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
