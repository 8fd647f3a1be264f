// The high-score screen's table work: loading and saving its 600 keys, a flush
// of them, an insertion into full tables, and reading a 100-row server answer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "game/highscores/HighScores.h"
#include "protocol/score_protocol.h"

namespace fs = std::filesystem;

namespace {

const char* kScene = R"({"objects": [{"name": "HS", "components": [{"type": "HighScores", "AndroidUseServer": 0}]}]})";

// A live screen on an in-memory or file store (the opening is not played).
struct Screen {
    fs::path dir;
    std::unique_ptr<dw::SettingsStore> store;
    std::unique_ptr<dw::Engine> engine;
    dw::game::HighScores* hs = nullptr;
    explicit Screen(bool onDisk = false) {
        // Each on-disk screen gets a directory of its own, so runs never meet an old save. mkdtemp
        // writes the final name over the X's, hence the modifiable string.
        if (onDisk) {
            std::string tmpl = (fs::temp_directory_path() / "dw-hs-bench-XXXXXX").string();
            dir = mkdtemp(tmpl.data());
            store = std::make_unique<dw::SettingsStore>(dir / "save.db");
        } else {
            store = std::make_unique<dw::SettingsStore>();
        }
        engine = std::make_unique<dw::Engine>(*store);
        std::string err;
        if (!engine->loadSceneFromText("bench", kScene, &err)) throw std::runtime_error(err);
        // A borrowed pointer into the engine's scene, valid only as long as that scene lives.
        hs = engine->scene()->findComponentOf<dw::game::HighScores>();
        // Fills both tables in falling order, 10 points apart: row 0 has 100000, row 1 has 99990.
        // The second score cycles through 1 to 7.
        for (int i = 0; i < dw::game::HighScores::MAXENTRIES; ++i) {
            for (auto* t : {&hs->LScores, &hs->GScores}) {
                (*t)[i].UserName = "Player number " + std::to_string(i);
                (*t)[i].SetScore(100000 - i * 10);
                (*t)[i].SetScore2(i % 7 + 1);
            }
        }
        // Saving and flushing here means a benchmark starts with the keys already stored and this
        // setup's writes done.
        hs->SaveLocalScores();
        store->flush();
    }
    // The order matters: the engine was built on the store, and the store's file lies in the
    // directory, so each goes before what it rests on. The error code keeps a failed removal from
    // throwing out of a destructor.
    ~Screen() {
        engine.reset();
        store.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // The round number must differ from the last one for the values to change. Every score moves
    // by the same amount, so the rows stay sorted: round 1 makes row 0 100001 and row 1 99991.
    void changeEveryRow(int round) {
        for (int i = 0; i < dw::game::HighScores::MAXENTRIES; ++i)
            for (auto* t : {&hs->LScores, &hs->GScores}) {
                (*t)[i].SetScore(100000 - i * 10 + round);
                (*t)[i].SetScore2(round % 7 + 1);
                (*t)[i].UserName = "Player " + std::to_string(round) + "-" + std::to_string(i);
            }
    }
};

void BM_LoadLocalScores(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.hs->LoadLocalScores();
        benchmark::DoNotOptimize(s.hs->GScores[99].Score);
    }
}
BENCHMARK(BM_LoadLocalScores)->Unit(benchmark::kMicrosecond);

// Every visit saves the tables again; most keys hold what they held.
void BM_SaveLocalScores_Unchanged(benchmark::State& state) {
    // The constructor has already saved these same tables, so each save here writes values equal
    // to the stored ones.
    Screen s;
    for (auto _ : state) s.hs->SaveLocalScores();
}
BENCHMARK(BM_SaveLocalScores_Unchanged)->Unit(benchmark::kMicrosecond);

// The worst case: all 600 keys change.
void BM_SaveLocalScores_AllChanged(benchmark::State& state) {
    Screen s;
    int round = 0;
    for (auto _ : state) {
        // Making the new rows builds many strings, which would otherwise be counted as saving
        // time.
        state.PauseTiming();
        s.changeEveryRow(++round);
        state.ResumeTiming();
        s.hs->SaveLocalScores();
    }
}
BENCHMARK(BM_SaveLocalScores_AllChanged)->Unit(benchmark::kMicrosecond);

void BM_FlushAfterSave600Keys(benchmark::State& state) {
    // Uses a store on disk, so that the flush has a file to write to. The save that precedes it is
    // left out of the timing.
    Screen s(true);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.changeEveryRow(++round);
        s.hs->SaveLocalScores();
        state.ResumeTiming();
        if (!s.store->flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_FlushAfterSave600Keys)->Unit(benchmark::kMillisecond);

// Into full tables, near the top (the most rows to move), with the post it starts.
void BM_AddHighScore_FullTables(benchmark::State& state) {
    Screen s;
    dw::Highscores_struct row;
    row.UserName = "ana";
    // Falls between row 0 (100000) and row 1 (99990), so the first insertion takes second place
    // and pushes down nearly the whole table.
    row.SetScore(99995);
    row.SetScore2(3);
    long n = 0;
    for (auto _ : state) {
        s.hs->AddHighScore(row);
        // One untimed engine step after every 256 insertions keeps started posts from piling up
        // without limit.
        if (++n % 256 == 0) {  // let the posts it started finish
            state.PauseTiming();
            s.engine->step(1.0f / 60);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_AddHighScore_FullTables)->Unit(benchmark::kMicrosecond);

void BM_ParseHundredRowAnswer(benchmark::State& state) {
    // One line per row, with name, score and second score split by tabs. The text is made before
    // the loop, so only reading it is timed.
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "Player number " + std::to_string(i) + "\t" + std::to_string(100000 - i) + "\t" +
                std::to_string(i % 7 + 1) + "\n";
    std::array<dw::Highscores_struct, 100> table{};
    for (auto _ : state) {
        auto read = dw::scoreproto::applyTableAnswer(body, table);
        benchmark::DoNotOptimize(read);
    }
    // Adds a bytes-per-second figure, from the size of the answer times the number of reads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseHundredRowAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
