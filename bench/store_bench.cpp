#include "engine/data/store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dw::SettingsStore;

namespace {

struct BenchDir {
    fs::path path;
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "dw-store-bench-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Key names shaped like the game's own ("0LScore", "nomeglobal12", ...).
std::vector<std::string> makeKeys(int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(std::to_string(i % 100) + "LScore" + std::to_string(i / 100));
    return keys;
}

void setAll(SettingsStore& s, const std::vector<std::string>& keys, int round) {
    for (size_t i = 0; i < keys.size(); ++i) {
        switch (i % 3) {
        case 0: s.setInt(keys[i], round * 7 + static_cast<int>(i)); break;
        case 1: s.setFloat(keys[i], static_cast<float>(round) + 0.25f); break;
        default: s.setString(keys[i], "Player " + std::to_string(round)); break;
        }
    }
}

} // namespace

// One flush with every key dirty: one durable transaction (WAL, synchronous=FULL).
static void BM_StoreFlushDirtyKeys(benchmark::State& state) {
    BenchDir dir;
    const auto keys = makeKeys(static_cast<int>(state.range(0)));
    SettingsStore s(dir.path / "settings.db");
    int round = 0;
    setAll(s, keys, round++);
    s.flush();
    for (auto _ : state) {
        state.PauseTiming();
        setAll(s, keys, round++);
        state.ResumeTiming();
        if (!s.flush()) state.SkipWithError("flush failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreFlushDirtyKeys)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening loads and checks the whole file (integrity check included).
static void BM_StoreOpen(benchmark::State& state) {
    BenchDir dir;
    const auto keys = makeKeys(static_cast<int>(state.range(0)));
    {
        SettingsStore s(dir.path / "settings.db");
        setAll(s, keys, 1);
    }
    for (auto _ : state) {
        SettingsStore s(dir.path / "settings.db");
        benchmark::DoNotOptimize(s.hasKey(keys[0]));
    }
}
BENCHMARK(BM_StoreOpen)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_StoreGetInt(benchmark::State& state) {
    SettingsStore s;
    const auto keys = makeKeys(1000);
    for (size_t i = 0; i < keys.size(); ++i) s.setInt(keys[i], static_cast<int>(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.getInt(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetInt);

static void BM_StoreGetString(benchmark::State& state) {
    SettingsStore s;
    const auto keys = makeKeys(1000);
    for (const auto& k : keys) s.setString(k, "Player name");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.getString(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetString);

// The per-frame pattern: a script writes back counters, most of them unchanged.
static void BM_StoreSetIntUnchanged(benchmark::State& state) {
    SettingsStore s;
    const auto keys = makeKeys(1000);
    for (const auto& k : keys) s.setInt(k, 5);
    size_t i = 0;
    for (auto _ : state) {
        s.setInt(keys[i], 5);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntUnchanged);

static void BM_StoreSetIntChanging(benchmark::State& state) {
    SettingsStore s;
    const auto keys = makeKeys(1000);
    for (const auto& k : keys) s.setInt(k, 0);
    size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        s.setInt(keys[i], ++v);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntChanging);

static void BM_StoreSetStringChanging(benchmark::State& state) {
    SettingsStore s;
    const auto keys = makeKeys(1000);
    const std::string values[2] = {"Player one", "Player two"};
    size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        s.setString(keys[i], values[++v & 1]);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetStringChanging);

// The same reads and writes through typed keys, as the scripts make them: an
// index into the store's slots instead of a lookup by name.
namespace {
template <class T>
std::vector<dw::Key<T>> typedKeys(const std::vector<std::string>& names) {
    std::vector<dw::Key<T>> out;
    for (const auto& n : names) out.emplace_back(n);
    return out;
}
}  // namespace

static void BM_StoreGetIntKey(benchmark::State& state) {
    SettingsStore s;
    const auto keys = typedKeys<int32_t>(makeKeys(1000));
    for (size_t i = 0; i < keys.size(); ++i) s.set(keys[i], static_cast<int>(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.get(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetIntKey);

static void BM_StoreGetStringKey(benchmark::State& state) {
    SettingsStore s;
    const auto keys = typedKeys<std::string>(makeKeys(1000));
    for (const auto& k : keys) s.set(k, "Player name");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.get(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetStringKey);

static void BM_StoreSetIntKeyUnchanged(benchmark::State& state) {
    SettingsStore s;
    const auto keys = typedKeys<int32_t>(makeKeys(1000));
    for (const auto& k : keys) s.set(k, 5);
    size_t i = 0;
    for (auto _ : state) {
        s.set(keys[i], 5);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntKeyUnchanged);

static void BM_StoreSetIntKeyChanging(benchmark::State& state) {
    SettingsStore s;
    const auto keys = typedKeys<int32_t>(makeKeys(1000));
    for (const auto& k : keys) s.set(k, 0);
    size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        s.set(keys[i], ++v);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetIntKeyChanging);

static void BM_StoreSetStringKeyChanging(benchmark::State& state) {
    SettingsStore s;
    const auto keys = typedKeys<std::string>(makeKeys(1000));
    const std::string values[2] = {"Player one", "Player two"};
    size_t i = 0;
    int v = 0;
    for (auto _ : state) {
        s.set(keys[i], values[++v & 1]);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetStringKeyChanging);
