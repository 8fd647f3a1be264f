// The skinned figures: loading both .glb files, and posing a crowd of zombies
// for one frame (clips sampled and blended, skin matrices solved), the CPU
// side of drawing them skinned.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/skinned_figures.h"

namespace {

void BM_SkinnedFigures_Load(benchmark::State& state) {
    for (auto _ : state) {
        dw::client::SkinnedFigures f;
        std::string error;
        if (!f.load(DUSKWARD_CONTENT_DIR, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(f.assets().data());
    }
}
BENCHMARK(BM_SkinnedFigures_Load)->Unit(benchmark::kMillisecond);

void BM_SkinnedFigures_PoseCrowd(benchmark::State& state) {
    dw::client::SkinnedFigures f;
    std::string error;
    if (!f.load(DUSKWARD_CONTENT_DIR, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int n = static_cast<int>(state.range(0));
    std::vector<dw::CharacterView> views(static_cast<size_t>(n));
    std::vector<dw::client::Animator> anims(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& v = views[static_cast<size_t>(i)];
        v.health = v.maxHealth = 100;
        v.velocity = {0, 0, i % 3 == 0 ? 0.0f : 1.2f};
        v.speed = v.velocity.z;
        v.moveSpeed = 2;
    }
    dw::client::FigureLook look;
    const dw::client::Skeleton skeleton = dw::client::makeSkeleton(look.build);
    dw::client::DrawList out;
    for (auto _ : state) {
        out.clear();
        f.begin(1.0f / 60);
        for (int i = 0; i < n; ++i) {
            auto& a = anims[static_cast<size_t>(i)];
            a.update(dw::client::motionOf(views[static_cast<size_t>(i)], false, false), 1.0f / 60);
            f.add(&views[static_cast<size_t>(i)], dw::client::Style::Zombie, a, views[static_cast<size_t>(i)], look,
                  skeleton, {}, {}, out);
        }
        f.end();
        benchmark::DoNotOptimize(f.skin().data());
    }
}
BENCHMARK(BM_SkinnedFigures_PoseCrowd)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
