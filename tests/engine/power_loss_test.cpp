// Power lost in the middle of flushes and closes: every flush that said it was
// done is on the disk afterwards, a flush cut off is there whole or not at all,
// and the save is never reset or moved aside.
//
// A short run here; DUSKWARD_POWER_LOSSES=1000 (and DUSKWARD_POWER_LOSS_SEED)
// make the long run (see the README).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/services/services.h"
#include "engine/data/store.h"
#include "tests/support/power_loss.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dw::SettingsStore;
using Values = std::map<std::string, SettingsStore::Value>;

long long envNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoll(v) : fallback;
}

// The store's values against one expected state; "" when they are it.
std::string differences(const SettingsStore& s, const Values& want) {
    std::string out;
    if (s.keys().size() != want.size())
        out += std::to_string(s.keys().size()) + " keys instead of " + std::to_string(want.size()) + "; ";
    for (const auto& [key, value] : want) {
        const SettingsStore::Value* got = s.find(key);
        if (!got || *got != value) out += key + " differs; ";
        if (out.size() > 200) break;
    }
    return out;
}

// Random changes to a save of a few hundred keys: counters, floats, names, and
// now and then a long text, so that a flush spans many pages.
void change(std::mt19937_64& rng, Values& v, long long round) {
    v["round"] = static_cast<int32_t>(round);
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        const int k = static_cast<int>(rng() % 300);
        switch (rng() % 4) {
            case 0: v["i" + std::to_string(k)] = static_cast<int32_t>(rng()); break;
            case 1: v["f" + std::to_string(k)] = static_cast<float>(rng() % 100000) / 7.0f; break;
            case 2: v["s" + std::to_string(k)] = std::string(rng() % 60, static_cast<char>('a' + rng() % 26)); break;
            default: v["t" + std::to_string(k % 20)] = std::string(1000 + rng() % 6000, static_cast<char>('A' + rng() % 26));
        }
    }
}

void setAll(SettingsStore& s, const Values& v) {
    for (const auto& [key, value] : v) {
        if (auto* i = std::get_if<int32_t>(&value)) s.setInt(key, *i);
        else if (auto* f = std::get_if<float>(&value)) s.setFloat(key, *f);
        else s.setString(key, std::get<std::string>(value));
    }
}

TEST(PowerLoss, EveryAcknowledgedFlushSurvivesAndTheSaveIsNeverReset) {
    const long long losses = envNumber("DUSKWARD_POWER_LOSSES", 40);
    const uint64_t seed = static_cast<uint64_t>(envNumber("DUSKWARD_POWER_LOSS_SEED", 1));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    dwtest::TempDir dir("dw-power");
    const fs::path file = dir / "save.db";
    dwtest::PowerLossVfs vfs(seed);

    dw::Log log;
    Values acked;          // what the last acknowledged flush saved
    long long round = 0, flushes = 0, cutInFlush = 0, cutInClose = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long long loss = 0; loss < losses; ++loss) {
        SCOPED_TRACE("loss " + std::to_string(loss));
        Values inFlight = acked;  // a flush cut off may have reached the disk whole
        {
            auto s = std::make_unique<SettingsStore>(file);
            s->setLog(&log);
            ASSERT_EQ(s->status().state, dw::SaveState::Saving) << s->status().reason;
            ASSERT_TRUE(s->quarantined().empty());
            ASSERT_EQ(differences(*s, acked), "");
            // Strikes within a few flushes: in a write, a sync or a checkpoint at close.
            vfs.armAfter(1 + static_cast<long long>(rng() % 150));
            while (!vfs.lost()) {
                Values next = acked;
                change(rng, next, ++round);
                setAll(*s, next);
                inFlight = next;
                const bool ok = s->flush();
                if (vfs.lost()) {
                    if (ok) acked = next;  // the commit was synced before the loss
                    ++cutInFlush;
                    break;
                }
                ASSERT_TRUE(ok) << s->status().reason;
                acked = next;
                ++flushes;
                if (rng() % 6 == 0) {
                    s.reset();  // a clean exit: checkpoint and close, which the loss may cut
                    if (vfs.lost()) {
                        ++cutInClose;
                        break;
                    }
                    s = std::make_unique<SettingsStore>(file);
                    s->setLog(&log);
                    ASSERT_EQ(differences(*s, acked), "");
                }
            }
        }  // the process is gone: nothing more reaches the disk
        vfs.recover();
        log.take();  // what the lost process said of its refused writes
        SettingsStore after(file);
        after.setLog(&log);
        ASSERT_EQ(after.status().state, dw::SaveState::Saving) << after.status().reason;
        ASSERT_TRUE(after.quarantined().empty()) << "moved aside after loss " << loss;
        const std::string asAcked = differences(after, acked);
        if (!asAcked.empty()) {
            ASSERT_EQ(differences(after, inFlight), "") << "neither the acknowledged state (" << asAcked
                                                        << ") nor the flush in flight";
            acked = inFlight;
        }
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld power losses (%lld in a flush, %lld in a close) over %lld acknowledged flushes and %lld syncs "
                "in %.2f s\n",
                losses, cutInFlush, cutInClose, flushes, vfs.syncs(), seconds);
}

}  // namespace
