#include "engine/data/store.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/services/services.h"
#include "tests/support/power_loss.h"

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

// A flush while the save can be opened only for reading: each one tries the save
// again (open, check, read) before it reports the refusal. Beside it, the same
// flush on a writable save.
static void BM_StoreFlushReadOnlySave(benchmark::State& state) {
    BenchDir dir;
    const fs::path file = dir.path / "settings.db";
    const auto keys = makeKeys(static_cast<int>(state.range(0)));
    {
        SettingsStore s(file);
        setAll(s, keys, 1);
    }
    const bool root = geteuid() == 0;
    // Root writes any file: the save is read as a plain user, for the length of the run.
    if (root) {
        for (const fs::path& p : {dir.path, file}) (void)!chown(p.c_str(), 65534, 65534);
        if (setegid(65534) != 0 || seteuid(65534) != 0) {
            state.SkipWithError("cannot act as a plain user");
            return;
        }
    }
    ::chmod(file.c_str(), 0444);
    {
        dw::Log log;  // outlives the store, which writes to it as it closes
        SettingsStore s(file);
        s.setLog(&log);
        int round = 0;
        for (auto _ : state) {
            s.setInt(keys[0], ++round);
            if (s.flush()) state.SkipWithError("the read-only save was written");
            log.take();
        }
    }
    ::chmod(file.c_str(), 0644);
    if (root && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
}
BENCHMARK(BM_StoreFlushReadOnlySave)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_StoreFlushOneKey(benchmark::State& state) {
    BenchDir dir;
    const auto keys = makeKeys(static_cast<int>(state.range(0)));
    SettingsStore s(dir.path / "settings.db");
    setAll(s, keys, 1);
    s.flush();
    int round = 0;
    for (auto _ : state) {
        s.setInt(keys[0], ++round);
        if (!s.flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_StoreFlushOneKey)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One simulated power loss: open the save, flush until the loss strikes (in a
// flush or at a close), then open it again on the disk that is left and check it.
static void BM_StorePowerLoss(benchmark::State& state) {
    BenchDir dir;
    const fs::path file = dir.path / "settings.db";
    const auto keys = makeKeys(300);
    dwtest::PowerLossVfs vfs(7);
    std::mt19937_64 rng(7);
    dw::Log log;
    int round = 0;
    for (auto _ : state) {
        {
            SettingsStore s(file);
            s.setLog(&log);
            vfs.armAfter(1 + static_cast<long long>(rng() % 150));
            while (!vfs.lost()) {
                setAll(s, {keys.begin(), keys.begin() + 1 + static_cast<long>(rng() % 40)}, ++round);
                if (!s.flush() && !vfs.lost()) state.SkipWithError("flush failed without a loss");
            }
        }
        vfs.recover();
        SettingsStore after(file);
        after.setLog(&log);
        if (after.status().state != dw::SaveState::Saving || !after.quarantined().empty())
            state.SkipWithError("the save did not come back after the loss");
        log.take();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StorePowerLoss)->Iterations(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
