// Frame-loop overhead, routine scheduling and scene loading.
#include <benchmark/benchmark.h>

#include <sstream>

#include "engine/core/engine.h"

namespace {

// The update does next to nothing, so the frame time measured with it is mostly the engine's cost
// of calling a script.
class Trivial : public dw::Script {
    DW_COMPONENT(Trivial)
public:
    int n = 0;
    void update() override { ++n; }
};

class Sleeper : public dw::Script {
    DW_COMPONENT(Sleeper)
public:
    void start() override { startRoutine(sleep()); }
private:
    // The endless loop keeps the routine from finishing, so it stays with the scheduler. The wait
    // is very long against a 1/60 step, so most measured frames find it asleep.
    dw::Routine sleep() {
        while (true) co_await dw::wait(1000.0f);
    }
};

}  // namespace

// The scene text asks for these scripts by type name, so the strings given to sceneOf must match
// the names registered here.
DW_REGISTER(Trivial);
DW_REGISTER(Sleeper);

namespace {

// Builds a scene of objects in a row, one unit apart: for 2 it writes o0 at x = 0 and o1 at x = 1.
// The script name goes in unescaped, so it must hold no quotes or backslashes.
std::string sceneOf(int objects, const char* script) {
    std::ostringstream s;
    s << "{\"objects\":[";
    for (int i = 0; i < objects; ++i) {
        if (i) s << ',';
        s << "{\"name\":\"o" << i << "\",\"position\":[" << i << ",0,0],\"components\":[{\"type\":\"" << script
          << "\"}]}";
    }
    s << "]}";
    return s.str();
}

// Per script call: one frame with N objects each holding a trivial update.
void BM_FrameWithTrivialScripts(benchmark::State& state) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    int n = static_cast<int>(state.range(0));
    engine.loadSceneFromText("b", sceneOf(n, "Trivial"));
    // An untimed step first, to keep first-frame work out of the measurement.
    engine.step(1.0f / 60);
    for (auto _ : state) engine.step(1.0f / 60);
    // Seconds per script call, shown with an SI prefix (e.g. 3n = 3 ns).
    state.counters["per_script"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithTrivialScripts)->Arg(1000);

void BM_FrameWithPendingRoutines(benchmark::State& state) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    int n = static_cast<int>(state.range(0));
    engine.loadSceneFromText("b", sceneOf(n, "Sleeper"));
    // Gives the scripts a frame to start their routines before timing begins.
    engine.step(1.0f / 60);
    for (auto _ : state) engine.step(1.0f / 60);
    // Reports how many routines the engine holds after the run, a check that they really were
    // pending.
    state.counters["routines"] = static_cast<double>(engine.routines().size());
}
BENCHMARK(BM_FrameWithPendingRoutines)->Arg(1000);

void BM_LoadScene500Objects(benchmark::State& state) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    // The text is built once outside the loop, so only loading it is timed. The engine is shared
    // by the iterations, so from the second on each load meets the scene left by the one before.
    std::string text = sceneOf(500, "Trivial");
    for (auto _ : state) {
        std::string err;
        if (!engine.loadSceneFromText("b", text, &err)) state.SkipWithError(err.c_str());
    }
}
BENCHMARK(BM_LoadScene500Objects)->Unit(benchmark::kMillisecond);

}  // namespace
