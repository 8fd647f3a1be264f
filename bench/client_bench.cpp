// The desktop client's frame cost on the wave-defence match at 1280×720 with
// 60 and 100 enemies (and 100 with the 3D view at half the resolution, the
// player's resolution scale), offscreen on whatever GL there is (llvmpipe here,
// held to two threads as on a two-core phone-class machine unless
// LP_NUM_THREADS says otherwise): the
// whole frame's p50/p99, split into logic (the engine's step), scene traversal
// (draw lists), GL submission, and waiting for the GL to finish; draw calls
// per frame. Also what the heroes' portraits cost when a scene first shows
// one: reading the seven looks from their templates and drawing them into
// their texture, and drawing them alone (a lost context), with the texture's
// size. And the main menu's frame at 1280×720 (its stage, with the hero
// figures), on the home view and on the team screen with its three heroes.
// Skipped with a message where no GL context can be made.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/allocations.h"
#include "client/portraits.h"
#include "client/renderer.h"
#include "client/window.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "engine/core/ui.h"
#include "game/match/AutoPilot.h"
#include "kit/character.h"
#include "kit/health.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Gl {
    dw::client::GlWindow win;
    dw::client::Renderer renderer;
    dw::client::RenderTarget target;
    std::string error;
    bool ok = false;
    Gl() {
        setenv("LP_NUM_THREADS", "2", 0);
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        dw::client::preferOffscreenWithoutDisplay();
        ok = win.open(1280, 720, false, false, false, &error) && renderer.init(&error, win.es()) &&
             target.create(1280, 720, &error);
        renderer.measureGpu = true;
    }
};

Gl& gl() {
    static Gl g;
    return g;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// `fight`: the enemies close in round the houses and the hero plays (autopilot),
// so shots, blood, sparks and kills fill the effects while frames are timed.
void waveFrames(benchmark::State& state, int enemies, int percent, bool fight) {
    Gl& g = gl();
    if (!g.ok) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    g.renderer.resolutionScale = static_cast<float>(percent) / 100.0f;
    dw::SettingsStore store;
    store.setInt("hero", 1);  // its portrait on the HUD
    store.setInt("suportehero0", 2);
    store.setInt("suportehero1", 3);
    store.setInt("suportehero2", 4);
    dw::EngineOptions eo;
    eo.seed = 7;
    dw::Engine engine(store, eo);
    if (fight) dw::game::AutoPilot::attach(engine);
    std::string err;
    if (!engine.loadSceneNow("wave0", &err)) {
        state.SkipWithError(("wave0 does not load: " + err).c_str());
        return;
    }
    dw::Scene& scene = *engine.scene();
    const dw::SceneObject* enemy = scene.findTemplate("wave_enemy");
    if (!enemy) {
        state.SkipWithError("wave0 has no wave_enemy template");
        return;
    }
    // The scene's own four, topped up to the count, in a ring round the houses.
    dw::SceneObject* zombies = scene.findPath("Zombies");
    if (!zombies) {
        state.SkipWithError("wave0 has no Zombies group");
        return;
    }
    auto alive = [&] {
        int n = 0;
        for (auto* z : zombies->children()) n += z->activeInHierarchy() && !z->destroyPending();
        return n;
    };
    for (int i = alive(); i < enemies; ++i) {
        float a = static_cast<float>(i) * 2.39996f;
        float r = (fight ? 9.0f : 25.0f) + static_cast<float>(i % 7) * 3.0f;
        scene.instantiate(*enemy, {17.5f + std::cos(a) * r, 0, 20.0f + std::sin(a) * r}, dw::Quat::identity(), zombies);
    }
    engine.setScreenSize(1280, 720);
    for (int i = 0; i < 30; ++i) {  // past the opening, drawn: a scene's first frame is not a steady one
        engine.step(1.0f / 60);
        g.target.bind();
        g.renderer.render(engine, 1280, 720);
        engine.takeSounds();
    }
    if (fight) {
        for (int i = 0; i < 120; ++i) {  // into the fight, its effects drawn
            dw::game::AutoPilot::beforeFrame(engine);
            engine.step(1.0f / 60);
            g.target.bind();
            g.renderer.render(engine, 1280, 720);
            engine.takeSounds();
        }
    }

    std::vector<double> frame, logic, traversal, submit, gpu;
    for (auto* v : {&frame, &logic, &traversal, &submit, &gpu}) v->reserve(state.max_iterations);  // not the frame's
    int draws = 0, instances = 0, portraits = 0, skinned = 0;
    std::vector<double> effects;
    long long logicAllocs = 0, allocs = 0, ourAllocs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        dw::bench::AllocationWindow all;
        {
            dw::bench::AllocationWindow step;
            if (fight) dw::game::AutoPilot::beforeFrame(engine);
            engine.step(1.0f / 60);
            logicAllocs += step.count();
        }
        double l = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        g.target.bind();
        g.renderer.render(engine, 1280, 720);
        allocs += all.count();
        ourAllocs += all.ours();
        double f = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const auto& st = g.renderer.stats();
        frame.push_back(f);
        logic.push_back(l);
        traversal.push_back(st.traversalMs);
        submit.push_back(st.submitMs);
        gpu.push_back(st.gpuMs);
        draws = st.drawCalls;
        instances = st.instances;
        portraits = st.portraits;
        skinned = st.skinnedFigures;
        effects.push_back(st.effectQuads);
        engine.takeSounds();
    }
    state.counters["effect_quads_p50"] = percentile(effects, 0.5);
    state.counters["effect_quads_max"] = percentile(effects, 1.0);
    state.counters["frame_p50_ms"] = percentile(frame, 0.5);
    state.counters["frame_p99_ms"] = percentile(frame, 0.99);
    state.counters["frame_p99.9_ms"] = percentile(frame, 0.999);
    state.counters["fps_p50"] = 1000.0 / std::max(1e-6, percentile(frame, 0.5));
    state.counters["logic_p50_ms"] = percentile(logic, 0.5);
    state.counters["traversal_p50_ms"] = percentile(traversal, 0.5);
    state.counters["submit_p50_ms"] = percentile(submit, 0.5);
    state.counters["trav+submit_p99_ms"] = percentile(traversal, 0.99) + percentile(submit, 0.99);
    state.counters["gl_p50_ms"] = percentile(gpu, 0.5);
    state.counters["draw_calls"] = draws;
    state.counters["instances_drawn"] = instances;
    state.counters["portraits_drawn"] = portraits;
    state.counters["skinned_figures"] = skinned;
    state.counters["enemies_at_end"] = alive();
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    state.counters["our_allocs_per_frame"] = static_cast<double>(ourAllocs) / n;
    state.counters["logic_allocs_per_frame"] = static_cast<double>(logicAllocs) / n;
}

// Two minutes of a battle as a player sees it (autoplay, 1280×720, llvmpipe on
// two threads): the frame's p50, p99 and p99.9, and how many frames took over
// 33 ms (a visible hitch at 30 fps). The opening flight and the load are not
// counted; fighters cannot die, so all 16 fight throughout.
void BM_ClientFrame_Battle(benchmark::State& state) {
    Gl& g = gl();
    if (!g.ok) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    g.renderer.resolutionScale = 1.0f;
    dw::SettingsStore store;
    store.setInt("hero", 1);
    store.setInt("modo", 0);
    dw::EngineOptions eo;
    eo.seed = 3;
    dw::Engine engine(store, eo);
    dw::game::AutoPilot::attach(engine);
    std::string err;
    if (!engine.loadSceneNow("gameplay", &err)) {
        state.SkipWithError(("gameplay does not load: " + err).c_str());
        return;
    }
    engine.setScreenSize(1280, 720);
    auto frameOnce = [&] {
        dw::game::AutoPilot::beforeFrame(engine);
        engine.step(1.0f / 60);
        g.target.bind();
        g.renderer.render(engine, 1280, 720);
        engine.takeSounds();
    };
    for (int i = 0; i < 30; ++i) frameOnce();
    for (auto* c : engine.scene()->findComponentsOf<dw::kit::Character>())
        if (auto* h = c->health()) h->maxHealth = h->health = 1.0e9f;
    engine.input().mouseDown(0, {640, 360});  // the ring starts shrinking
    for (int i = 0; i < 300; ++i) frameOnce();
    std::vector<double> frame;
    frame.reserve(state.max_iterations);
    long long allocs = 0, ourAllocs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        dw::bench::AllocationWindow a;
        frameOnce();
        glFinish();
        allocs += a.count();
        ourAllocs += a.ours();
        frame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["frame_p50_ms"] = percentile(frame, 0.5);
    state.counters["frame_p99_ms"] = percentile(frame, 0.99);
    state.counters["frame_p99.9_ms"] = percentile(frame, 0.999);
    state.counters["frame_max_ms"] = percentile(frame, 1.0);
    state.counters["frames_over_33ms"] =
        static_cast<double>(std::count_if(frame.begin(), frame.end(), [](double f) { return f > 33.0; }));
    const double n = static_cast<double>(std::max<size_t>(1, frame.size()));
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    state.counters["our_allocs_per_frame"] = static_cast<double>(ourAllocs) / n;
}
BENCHMARK(BM_ClientFrame_Battle)->Iterations(7200)->Unit(benchmark::kMillisecond);

// The first frame drawn after each match scene's load: what a player waits on
// as the match opens (programs and buffers made on first use count here).
void BM_ClientFirstFrameAfterLoad(benchmark::State& state, const char* scene) {
    Gl& g = gl();
    if (!g.ok) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    g.renderer.resolutionScale = 1.0f;
    std::vector<double> first;
    for (auto _ : state) {
        dw::SettingsStore store;
        store.setInt("hero", 1);
        dw::Engine engine(store);
        std::string err;
        if (!engine.loadSceneNow(scene, &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        engine.setScreenSize(1280, 720);
        auto t0 = Clock::now();
        engine.step(1.0f / 60);
        g.target.bind();
        g.renderer.render(engine, 1280, 720);
        glFinish();
        first.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["first_frame_ms"] = first.empty() ? 0 : first.front();
    state.counters["later_loads_p50_ms"] = percentile(std::vector<double>(first.begin() + (first.size() > 1), first.end()), 0.5);
}
BENCHMARK_CAPTURE(BM_ClientFirstFrameAfterLoad, wave0, "wave0")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientFirstFrameAfterLoad, gameplay, "gameplay")->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_ClientFrame_WaveMatch(benchmark::State& state) {
    waveFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
}
void BM_ClientFrame_WaveFight(benchmark::State& state) {
    waveFrames(state, static_cast<int>(state.range(0)), 100, true);
}
BENCHMARK(BM_ClientFrame_WaveFight)->ArgName("enemies")->Arg(100)->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientFirstFrameAfterLoad, wave1, "wave1")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientFirstFrameAfterLoad, gameplayzombie, "gameplayzombie")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientFirstFrameAfterLoad, menu, "menu")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientFrame_WaveMatch)
    ->ArgNames({"enemies", "resolution_percent"})
    ->Args({60, 100})
    ->Args({100, 100})
    ->Args({100, 50})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);
// The same with every skinned figure from its far copy (a low tier's figureDetail).
void BM_ClientFrame_WaveMatchFarFigures(benchmark::State& state) {
    gl().renderer.figureDetail = 0;
    waveFrames(state, static_cast<int>(state.range(0)), 100, false);
    gl().renderer.figureDetail = 1;
}
BENCHMARK(BM_ClientFrame_WaveMatchFarFigures)->ArgName("enemies")->Arg(60)->Iterations(240)->Unit(benchmark::kMillisecond);

// Setting the renderer up (programs, font atlas, buffers): compiling every
// program, or reading them back from the program cache of an earlier run.
void BM_RendererInit(benchmark::State& state) {
    Gl& g = gl();
    if (!g.ok) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    const bool cached = state.range(0) != 0;
    const std::string dir = "/tmp/duskward-bench-programs-" + std::to_string(getpid());
    std::string err;
    if (cached) {  // an earlier run's
        dw::client::Renderer first;
        first.programCache = dir;
        first.init(&err, g.win.es());
    }
    int fromCache = 0;
    for (auto _ : state) {
        dw::client::Renderer r;
        r.programCache = cached ? dir : "";
        if (!r.init(&err, g.win.es())) {
            state.SkipWithError(err.c_str());
            break;
        }
        glFinish();
        fromCache = r.programsFromCache();
    }
    state.counters["programs_from_cache"] = fromCache;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_RendererInit)->ArgName("cached")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Portraits_ReadAndDraw(benchmark::State& state) {
    Gl& g = gl();
    if (!g.ok) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::vector<double> first, redraw;
    int texBytes = 0;
    for (auto _ : state) {
        dw::client::PortraitAtlas atlas;
        auto t0 = Clock::now();
        atlas.prepare(engine, g.win.es());
        glFinish();
        first.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // What a lost context costs: the looks are kept, the drawing is not.
        GLuint gone = atlas.texture();
        glDeleteTextures(1, &gone);
        t0 = Clock::now();
        atlas.prepare(engine, g.win.es());
        glFinish();
        redraw.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (atlas.drawings() != 2) {
            state.SkipWithError("the portraits were not drawn");
            return;
        }
        // RGBA8 and its mipmaps (a third more).
        texBytes = atlas.width() * atlas.height() * 4 * 4 / 3;
    }
    state.counters["read_and_draw_p50_ms"] = percentile(first, 0.5);
    state.counters["draw_only_p50_ms"] = percentile(redraw, 0.5);
    state.counters["texture_kib"] = texBytes / 1024.0;
}
BENCHMARK(BM_Portraits_ReadAndDraw)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_ClientFrame_Menu(benchmark::State& state) {
    Gl& g = gl();
    if (!g.ok) {
        state.SkipWithError(("no OpenGL context: " + g.error).c_str());
        return;
    }
    g.renderer.resolutionScale = 1.0f;
    dw::SettingsStore store;
    store.setString("nomeuser", "ANA");
    store.setInt("hero", 2);
    store.setInt("suportehero0", 2);
    store.setInt("suportehero1", 3);
    store.setInt("suportehero2", 4);
    dw::Engine engine(store);
    std::string err;
    if (!engine.loadSceneNow("menu", &err)) {
        state.SkipWithError(("menu does not load: " + err).c_str());
        return;
    }
    engine.setScreenSize(1280, 720);
    for (int i = 0; i < 5; ++i) engine.step(1.0f / 60);
    if (state.range(0) == 1) {
        dw::SceneObject* equip = engine.scene()->findPath("Canvas/Home/MenuPanel/Equip");
        dw::Button* b = equip ? equip->getComponent<dw::Button>() : nullptr;
        if (!b || !b->click()) {
            state.SkipWithError("the menu has no team button");
            return;
        }
    }
    for (int i = 0; i < 30; ++i) engine.step(1.0f / 60);

    std::vector<double> frame, traversal, submit, gpu;
    int draws = 0, instances = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine.step(1.0f / 60);
        g.target.bind();
        g.renderer.render(engine, 1280, 720);
        frame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const auto& st = g.renderer.stats();
        traversal.push_back(st.traversalMs);
        submit.push_back(st.submitMs);
        gpu.push_back(st.gpuMs);
        draws = st.drawCalls;
        instances = st.instances;
        engine.takeSounds();
    }
    state.counters["frame_p50_ms"] = percentile(frame, 0.5);
    state.counters["frame_p99_ms"] = percentile(frame, 0.99);
    state.counters["traversal_p50_ms"] = percentile(traversal, 0.5);
    state.counters["submit_p50_ms"] = percentile(submit, 0.5);
    state.counters["gl_p50_ms"] = percentile(gpu, 0.5);
    state.counters["draw_calls"] = draws;
    state.counters["instances_drawn"] = instances;
}
BENCHMARK(BM_ClientFrame_Menu)->ArgName("team_screen")->Arg(0)->Arg(1)->Iterations(240)->Unit(benchmark::kMillisecond);
