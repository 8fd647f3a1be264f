// Loading each scene of the path of play by name: parse, build, creation steps
// and the first frame's start steps (for a battle scene these drop the 15
// opponents, so copies of templates count too).
#include <benchmark/benchmark.h>

#include "engine/services/ads.h"
#include "engine/core/engine.h"

namespace {

void BM_SceneLoad(benchmark::State& state, const char* name) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    dw::HeadlessAds ads(engine);
    engine.setAds(&ads);
    engine.settings().adsReady = false;  // keep the log from growing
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

#define DW_SCENE_LOAD(NAME) BENCHMARK_CAPTURE(BM_SceneLoad, NAME, #NAME)->Unit(benchmark::kMillisecond)
// The front end.
DW_SCENE_LOAD(intro);
DW_SCENE_LOAD(nome);
DW_SCENE_LOAD(loadmenu);
DW_SCENE_LOAD(loadmenu2);
DW_SCENE_LOAD(loadgame0);
DW_SCENE_LOAD(loadgame1);
DW_SCENE_LOAD(menu);
DW_SCENE_LOAD(voo);
// The matches.
DW_SCENE_LOAD(wave0);
DW_SCENE_LOAD(wave1);
DW_SCENE_LOAD(gameplay);
DW_SCENE_LOAD(gameplayzombie);

}  // namespace
