#include "engine/data/store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/core/engine.h"
#include "tests/support/save_peek.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using dw::SettingsStore;
using dwtest::TempDir;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so a
// comparison with known non-empty contents also catches a missing file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry ends in a newline, so the number of newlines in the result equals the number of log
// entries as long as no entry contains one itself.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Appends with += because the / operator would add a folder separator: "s.db" plus "-wal" must
// give "s.db-wal", the name SQLite uses for the journal beside a database.
fs::path plus(const fs::path& p, const char* suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

// Compares file contents without dumping kilobytes of bytes on failure.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    // When one string is a prefix of the other, the loop stops at the shorter length, and that
    // length is the offset reported.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << "sizes " << actual.size() << " vs " << expected.size()
                                       << ", first difference at byte " << at;
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns. Earlier contents are truncated away.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Returns void because ASSERT_EQ needs that. A failed open leaves only this helper, so a caller
// that must stop has to look at HasFatalFailure itself.
void sql(const fs::path& file, const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    // Runs the semicolon-separated statements in order and stops at the first error. The message
    // is allocated by SQLite and must be released with sqlite3_free, which accepts null.
    int rc = sqlite3_exec(db, statements, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// A save of our own format (several pages), then `damage` applied with plain SQL.
void ourFileThen(const fs::path& f, const char* damage) {
    {
        // The inner scope matters: the destructor saves the values and lets go of the file before
        // plain SQL opens it. 400 values of 200 bytes are 80000 bytes of text, far more than one
        // database page.
        SettingsStore s(f);
        for (int i = 0; i < 400; ++i) s.setString("k" + std::to_string(i), std::string(200, 'v'));
    }
    sql(f, damage);
}

// A few awkward keys and values: quotes that would break spliced SQL, embedded NUL,
// multi-byte text, the empty key.
const std::string kQuoteKey = "x'); DROP TABLE kv; --";
// The explicit length, 3 + 1 + 3 = 7, keeps the part after the NUL; without it the string would
// end at "nul".
const std::string kNulKey = std::string("nul\0key", 7);
// UTF-8 written as escapes, with sequences of two, three and four bytes, so the result does not
// depend on the encoding of the source.
const std::string kUnicode = "Jo\xC3\xA3o \xE2\x98\x85 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA7\x9F";

} // namespace

TEST(SettingsStore, DefaultsFallbacksAndTypes) {
    SettingsStore s;
    EXPECT_EQ(s.getInt("hero"), 0);
    EXPECT_EQ(s.getFloat("high"), 0.0f);
    EXPECT_EQ(s.getString("nomeuser"), "");
    EXPECT_EQ(s.getInt("CurrentScore", 7), 7);
    EXPECT_FALSE(s.hasKey("hero"));
    // A missing key gives a null pointer, so callers can tell it from a stored default, which the
    // typed getters cannot do.
    EXPECT_EQ(s.find("hero"), nullptr);

    s.setInt("a", -5);
    s.setFloat("b", 2.5f);
    s.setString("c", "text");
    EXPECT_TRUE(s.hasKey("a") && s.hasKey("b") && s.hasKey("c"));
    EXPECT_EQ(s.getInt("a"), -5);
    EXPECT_EQ(s.getFloat("b"), 2.5f);
    EXPECT_EQ(s.getString("c"), "text");
    // Reading with another type gives the fallback, not a conversion.
    EXPECT_EQ(s.getFloat("a", 9.0f), 9.0f);
    EXPECT_EQ(s.getString("a", "fb"), "fb");
    EXPECT_EQ(s.getInt("b", 3), 3);
    EXPECT_EQ(s.getInt("c"), 0);

    // The last write sets the type.
    s.setFloat("a", 1.25f);
    EXPECT_EQ(s.getInt("a", 11), 11);
    EXPECT_EQ(s.getFloat("a"), 1.25f);
    s.setString("a", "now text");
    EXPECT_EQ(s.getFloat("a", -1.0f), -1.0f);
    EXPECT_EQ(s.getString("a"), "now text");
    s.setInt("a", 4);
    EXPECT_EQ(s.getString("a", "fb"), "fb");
    // Fatal on purpose, since the next line dereferences the pointer. std::get then also checks
    // the type, because it throws when the variant holds something else.
    ASSERT_NE(s.find("a"), nullptr);
    EXPECT_EQ(std::get<int32_t>(*s.find("a")), 4);

    // Rewriting "a" with three different types leaves a single entry. Insertion order and sorted
    // order are the same here, so the check does not tell them apart.
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(s.dirty());
    EXPECT_TRUE(s.flush());  // memory only: nothing to write, never fails
    EXPECT_FALSE(s.dirty());
    s.setInt("a", 4);  // an unchanged rewrite needs no save
    EXPECT_FALSE(s.dirty());
    s.setInt("a", 5);
    EXPECT_TRUE(s.dirty());
}

// Scripts skip their per-frame reads while the change count stands: it must move
// with every write that changes a value, of any type, and with a load.
TEST(SettingsStore, ChangeCountMovesWithEveryChangedValue) {
    SettingsStore s;
    const dw::IntKey i("changeCountInt");
    const dw::FloatKey f("changeCountFloat");
    const dw::StringKey t("changeCountText");
    uint64_t seen = s.changes();
    auto moved = [&] {
        bool m = s.changes() != seen;
        seen = s.changes();
        return m;
    };
    s.set(i, 0);  // absent before: a change even at the fallback's value
    EXPECT_TRUE(moved());
    s.set(i, 0);
    EXPECT_FALSE(moved());
    s.set(i, 1);
    EXPECT_TRUE(moved());
    s.set(f, 0.0f);
    EXPECT_TRUE(moved());
    s.set(f, -0.0f);  // other bits, another value
    EXPECT_TRUE(moved());
    s.set(t, "a");
    EXPECT_TRUE(moved());
    s.set(t, "a");
    EXPECT_FALSE(moved());
    s.setInt("changeCountText", 2);  // the same key, another type
    EXPECT_TRUE(moved());
    s.flush();
    EXPECT_FALSE(moved());

    // Another store never shows a count this one did, even after as many changes.
    SettingsStore a, b;
    a.set(i, 1);
    b.set(i, 1);
    EXPECT_NE(a.changes(), b.changes());
    EXPECT_NE(a.changes(), s.changes());
}

TEST(SettingsStore, PersistsAcrossReopen) {
    TempDir dir;
    const fs::path file = dir.path() / "deep" / "er" / "settings.db";  // folders created on open
    // Values that a lossy trip through the file would change: nextafter gives 1 + 2^-23, which
    // needs full float precision, and SQLite stores a NaN bound as a number as NULL, so that row
    // needs care when it is read back.
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       std::nextafter(1.0f, 2.0f),
                                       std::numeric_limits<float>::quiet_NaN()};
    {
        SettingsStore s(file);
        EXPECT_TRUE(s.quarantined().empty());
        s.setInt("imin", std::numeric_limits<int32_t>::min());
        s.setInt("imax", std::numeric_limits<int32_t>::max());
        for (size_t i = 0; i < floats.size(); ++i) s.setFloat("f" + std::to_string(i), floats[i]);
        s.setString("nomeuser", kUnicode);
        s.setString("empty", "");
        s.setString("", "empty key");
        s.setString(kQuoteKey, "it's \"quoted\"");
        s.setString(kNulKey, std::string("a\0b", 3));
        // Saved once as an int, then changed to a string after the flush, so the second save has
        // to replace the type of an existing row and not just its value.
        s.setInt("retyped", 1);
        ASSERT_TRUE(s.flush());
        EXPECT_FALSE(s.dirty());
        s.setString("retyped", "last write wins");  // saved by the destructor
        s.setInt("late", 42);
    }
    {
        SettingsStore s(file);
        EXPECT_TRUE(s.quarantined().empty());
        EXPECT_FALSE(s.dirty());
        EXPECT_EQ(s.getInt("imin"), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(s.getInt("imax"), std::numeric_limits<int32_t>::max());
        for (size_t i = 0; i < floats.size(); ++i) {
            ASSERT_TRUE(s.hasKey("f" + std::to_string(i)));
            // Bits are compared because == would accept 0.0 for -0.0 and would reject NaN against
            // itself. The fallback 7.0f is not in the list, so a value that failed to load shows
            // up.
            EXPECT_EQ(std::bit_cast<uint32_t>(s.getFloat("f" + std::to_string(i), 7.0f)),
                      std::bit_cast<uint32_t>(floats[i]))
                << "float " << i;
        }
        EXPECT_EQ(s.getString("nomeuser"), kUnicode);
        EXPECT_TRUE(s.hasKey("empty"));
        EXPECT_EQ(s.getString("empty", "fb"), "");
        EXPECT_EQ(s.getString(""), "empty key");
        EXPECT_EQ(s.getString(kQuoteKey), "it's \"quoted\"");
        EXPECT_EQ(s.getString(kNulKey), std::string("a\0b", 3));
        EXPECT_EQ(s.getInt("retyped", -1), -1);
        EXPECT_EQ(s.getString("retyped"), "last write wins");
        EXPECT_EQ(s.getInt("late"), 42);
        // Nine keys that are not floats, counting the empty key and "late", plus 8 floats make 17.
        // A key cut at its NUL or split at a quote would show in the lookups above, a stray extra
        // row here.
        EXPECT_EQ(s.keys().size(), 9u + floats.size());
    }
    // The file is a WAL database with the documented schema.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // WAL mode is recorded in the database file itself, so a fresh connection that never asked for
    // it still reports it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT fval FROM kv WHERE key = 'f0'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Widening a float to double is exact, so casting the stored double back must give 0.1f again.
    EXPECT_EQ(static_cast<float>(sqlite3_column_double(st, 0)), 0.1f);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Time is passed in as seconds, so nothing here sleeps. A store that has not saved yet counts from
// zero: 10 is too early for an interval of 30, while exactly 30 is enough.
TEST(SettingsStore, AutoSaveWaitsForIntervalAndDirt) {
    TempDir dir;
    const fs::path file = dir.path() / "s.db";
    SettingsStore s(file);
    s.setInt("star", 5);
    s.autoSave(10.0, 30.0);
    EXPECT_TRUE(s.dirty());
    s.autoSave(30.0, 30.0);
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(dwtest::peekInt(file, "star"), 5);

    s.setInt("star", 6);
    s.autoSave(45.0, 30.0);  // 15 s after the last save
    EXPECT_TRUE(s.dirty());
    EXPECT_TRUE(s.flush());  // an explicit flush restarts the interval
    s.setInt("star", 7);
    s.autoSave(70.0, 30.0);  // first call after the flush marks its time
    // 99 - 70 = 29 is still short of the interval, and 100 - 70 = 30 reaches it. Had the explicit
    // flush not restarted the count, the call at 70 would have saved, being 40 s after the save at
    // 30.
    s.autoSave(99.0, 30.0);
    EXPECT_TRUE(s.dirty());
    s.autoSave(100.0, 30.0);
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(dwtest::peekInt(file, "star"), 7);
}

// A writer killed at random moments, also in the middle of a flush, must leave exactly
// the state of one completed flush: every key carries the same generation.
TEST(SettingsStore, SigkillLeavesALastFlushedState) {
    TempDir dir;
    const fs::path file = dir.path() / "crash.db";
    // Many keys make each flush a large transaction, which gives a kill a fair chance of landing
    // inside one.
    constexpr int kKeys = 1500;
    auto intKey = [](int k) { return "int." + std::to_string(k); };
    auto strKey = [](int k) { return "str." + std::to_string(k); };
    auto fltKey = [](int k) { return "flt." + std::to_string(k); };
    // The fixed seed repeats the same delays on every run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 rng(1234);
    int lastGen = 0;
    int partialChecks = 0;
    for (int round = 0; round < 8; ++round) {
        // The writer says when its first flush of the round is done, so a slow
        // machine (or a sanitizer build) still gets kills after real flushes.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // No store is open in the parent at this point, since the one from the previous round
        // ended with its loop body. That matters because an SQLite connection must not be carried
        // across a fork.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SettingsStore s(file);
            bool told = false;
            // Continues from the generation the last round left in the file, so numbers only rise
            // from round to round. The loop has no end condition; the child leaves it by a signal
            // or by _exit.
            for (int gen = s.getInt("gen");;) {
                ++gen;
                s.setInt("gen", gen);
                for (int k = 0; k < kKeys; ++k) {
                    s.setInt(intKey(k), gen);
                    if (k % 3 == 0) s.setString(strKey(k), std::to_string(gen) + kUnicode);
                    if (k % 5 == 0) s.setFloat(fltKey(k), static_cast<float>(gen) + 0.5f);
                }
                // _exit skips the destructors, so a store whose flush failed does not try to save
                // again on the way out. The parent sees a normal exit and fails its WIFSIGNALED
                // check.
                if (!s.flush()) _exit(3);
                if (!told) {
                    char b = 1;
                    if (write(ready[1], &b, 1) != 1) _exit(4);
                    told = true;
                }
            }
        }
        // With the parent's copy of the write end closed, a writer that dies early hangs up the
        // pipe and ends the poll at once instead of using up the minute.
        close(ready[1]);
        // Half the rounds kill at any moment, the rest after the first flush.
        if (round % 2 == 1) {
            pollfd pfd{ready[0], POLLIN, 0};
            ASSERT_EQ(poll(&pfd, 1, 60000), 1) << "the writer did not flush within a minute";
        }
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + rng() % 60000));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is opened below, because its locks last as long
        // as the process does.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped on its own, status " << status;

        SettingsStore s(file);
        ASSERT_TRUE(s.quarantined().empty()) << "round " << round;
        const int gen = s.getInt("gen");
        EXPECT_GE(gen, lastGen) << "a flushed state was lost in round " << round;
        // No flush was ever completed, so not even a part of the first one may be visible.
        if (gen == 0) {
            EXPECT_TRUE(s.keys().empty());
            continue;
        }
        // One "gen" key, 1500 ints, (1500 + 2) / 3 = 500 strings and (1500 + 4) / 5 = 300 floats,
        // 2301 in all. The additions round up because k = 0 counts for both.
        EXPECT_EQ(s.keys().size(), 1u + kKeys + (kKeys + 2) / 3 + (kKeys + 4) / 5);
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(s.getInt(intKey(k)), gen) << "key " << k << " round " << round;
            if (k % 3 == 0) {
                ASSERT_EQ(s.getString(strKey(k)), std::to_string(gen) + kUnicode);
            }
            if (k % 5 == 0) {
                ASSERT_EQ(s.getFloat(fltKey(k)), static_cast<float>(gen) + 0.5f);
            }
        }
        ++partialChecks;
        lastGen = gen;
    }
    // Guards against passing for nothing: if every round ended with generation 0, no key would
    // have been compared.
    EXPECT_GT(partialChecks, 0) << "the writer never completed a flush before being killed";
}

TEST(SettingsStore, UnreadableFilesAreKeptAsideAndStoreStartsEmpty) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& f) {
             std::string junk(6000, '\0');
             for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) % 251);
             writeFile(f, junk);
             writeFile(plus(f, "-wal"), "not a wal either");
         }},
        {"another program's database",
         [](const fs::path& f) { sql(f, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);"); }},
        {"kv table without unique keys",
         [](const fs::path& f) { sql(f, "CREATE TABLE kv(key TEXT, type INTEGER, ival INTEGER, fval REAL, sval TEXT);"); }},
        {"damaged pages",
         [](const fs::path& f) {
             ourFileThen(f, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;");
             std::string bytes = readFile(f);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             for (size_t i = 4096 + 8; i < 2 * 4096; ++i) bytes[i] = '\x5a';  // trash page 2
             writeFile(f, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "settings.db";
        c.make(file);
        if (HasFatalFailure()) return;
        const std::string original = readFile(file);
        const bool hadWal = fs::exists(plus(file, "-wal"));
        const std::string originalWal = hadWal ? readFile(plus(file, "-wal")) : "";

        dw::Log log;
        auto s = std::make_unique<SettingsStore>(file);
        s->setLog(&log);
        const std::string err = joined(log.take());

        EXPECT_NE(err.find(file.string()), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(s->status().state, dw::SaveState::Saving) << err;
        ASSERT_FALSE(s->quarantined().empty()) << err;
        const fs::path aside = s->quarantined();
        EXPECT_NE(err.find(aside.string()), std::string::npos) << err;
        EXPECT_TRUE(sameBytes(readFile(aside), original));
        if (hadWal) {
            EXPECT_TRUE(sameBytes(readFile(plus(aside, "-wal")), originalWal));
        }
        EXPECT_TRUE(s->keys().empty());

        // The fresh file works, and the kept one is left alone by the next open.
        s->setInt("star", 3);
        EXPECT_TRUE(s->flush());
        s.reset();
        {
            SettingsStore again(file);
            EXPECT_TRUE(again.quarantined().empty());
            EXPECT_EQ(again.getInt("star"), 3);
            EXPECT_EQ(again.keys().size(), 1u);
        }
        EXPECT_TRUE(sameBytes(readFile(aside), original));

        // Another bad file on the same path, within the same second, gets its own name.
        for (const char* sib : {"", "-wal", "-shm"}) fs::remove(plus(file, sib));
        writeFile(file, "junk");
        {
            SettingsStore second(file);
            second.setLog(&log);
            EXPECT_FALSE(second.quarantined().empty());
            EXPECT_NE(second.quarantined(), aside);
            EXPECT_EQ(readFile(second.quarantined()), "junk");
        }
        EXPECT_TRUE(sameBytes(readFile(aside), original));
    }
}

// One row of the wrong type used to move the whole save aside; now only that value
// is left out, the player is told which, and writing the key mends the row.
TEST(SettingsStore, AValueOfTheWrongTypeCostsOnlyThatValue) {
    const char* damages[] = {
        "INSERT INTO kv VALUES('bad', 0, 'not a number', NULL, NULL);",
        "INSERT INTO kv VALUES('bad', 9, 1, NULL, NULL);",
        "INSERT INTO kv VALUES('bad', 0, 4294967296, NULL, NULL);",
        "INSERT INTO kv VALUES('bad', 2, NULL, NULL, NULL);",
        "INSERT INTO kv VALUES('bad', 'zero', 1, NULL, NULL);",
    };
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        TempDir dir;
        const fs::path file = dir.path() / "settings.db";
        ourFileThen(file, damage);
        dw::Log log;
        {
            SettingsStore s(file);
            s.setLog(&log);
            const std::string said = joined(log.take());
            EXPECT_TRUE(s.quarantined().empty()) << said;
            EXPECT_EQ(s.status().state, dw::SaveState::Saving);
            EXPECT_EQ(s.keys().size(), 400u);
            EXPECT_EQ(s.getString("k399"), std::string(200, 'v'));
            EXPECT_FALSE(s.hasKey("bad"));
            EXPECT_NE(said.find(file.string()), std::string::npos) << said;
            EXPECT_NE(said.find("1 value of the wrong type left out ('bad')"), std::string::npos) << said;
            s.setInt("bad", 5);
        }
        SettingsStore again(file);
        again.setLog(&log);
        EXPECT_EQ(again.getInt("bad"), 5);
        EXPECT_EQ(joined(log.take()), "");
    }
}

TEST(SettingsStore, UnusableLocationKeepsValuesAndReportsFailedFlush) {
    TempDir dir;
    writeFile(dir.path() / "plainfile", "x");
    // The parent "folder" is a regular file: nothing can be created there, even as root.
    const fs::path file = dir.path() / "plainfile" / "sub" / "settings.db";
    // Declared outside the scope so that it outlives the store, which keeps a pointer to it and
    // tries to save once more in its destructor.
    dw::Log log;
    {
        SettingsStore s(file);
        s.setLog(&log);
        EXPECT_EQ(s.status().state, dw::SaveState::NotSaving);
        s.setInt("star", 9);
        s.setString("nomeuser", "ana");
        // The failure is reported through the return value and the log, while the values stay
        // readable and dirty.
        EXPECT_FALSE(s.flush());
        EXPECT_TRUE(s.dirty());
        EXPECT_EQ(s.getInt("star"), 9);
        EXPECT_EQ(s.getString("nomeuser"), "ana");
    }
    const std::string err = joined(log.take());
    EXPECT_NE(err.find(file.parent_path().string()), std::string::npos) << err;
    EXPECT_NE(err.find("could not save"), std::string::npos) << err;
    EXPECT_EQ(readFile(dir.path() / "plainfile"), "x");
}

// The disk refuses in the middle of a flush (file size limit): nothing half-written
// reaches the file, the values stay dirty, and a later flush saves them.
TEST(SettingsStore, RefusedWriteKeepsValuesDirtyUntilALaterFlush) {
    TempDir dir;
    const fs::path file = dir.path() / "s.db";
    auto s = std::make_unique<SettingsStore>(file);
    s->setInt("kept", 1);
    ASSERT_TRUE(s->flush());
    // 500 values of 2000 bytes come to about a million bytes, well past the 65536 byte limit set
    // below, so the flush cannot fit.
    for (int i = 0; i < 500; ++i) s->setString("big" + std::to_string(i), std::string(2000, 'a' + i % 26));
    s->setInt("kept", 2);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With it ignored, the write past the limit
    // fails with an error that SQLite can pass on.
    auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops. The hard limit stays, so a process without privileges can raise
    // the soft one again.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    dw::Log log;
    s->setLog(&log);
    // The result is kept and checked only after the limit is restored, because the limit covers
    // every file this process writes, test output included.
    const bool refused = !s->flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSig);
    const std::string err = joined(log.take());

    EXPECT_TRUE(refused);
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_EQ(s->status().state, dw::SaveState::NotSaving);
    EXPECT_TRUE(s->dirty());
    EXPECT_EQ(s->getInt("kept"), 2);
    // the file still holds the last good flush
    EXPECT_EQ(dwtest::peekInt(file, "kept"), 1);
    EXPECT_FALSE(dwtest::peekSave(file, "big0"));
    // No value is set in between: the retry works from what the refused flush left dirty.
    EXPECT_TRUE(s->flush());
    EXPECT_EQ(s->status().state, dw::SaveState::Saving);
    EXPECT_FALSE(s->dirty());
    s.reset();
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.getInt("kept"), 2);
    // 499 % 26 is 5, so the last value is a run of the letter f.
    EXPECT_EQ(reopened.getString("big499"), std::string(2000, 'a' + 499 % 26));
}

TEST(SettingsStore, DefaultDataDirFollowsEnvironment) {
    struct Env {
        const char* name;
        // A copy, since the pointer from getenv may not survive the setenv calls below. The flag
        // beside it separates a variable that was unset from one that was empty.
        std::string saved;
        bool had;
    };
    std::vector<Env> env;
    for (const char* n : {"DUSKWARD_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
        const char* v = std::getenv(n);
        env.push_back({n, v ? v : "", v != nullptr});
    }
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The first variable wins and is used as it stands, the second gets "duskward" appended, and
    // the third gets ".local/share/duskward". An empty first variable counts as unset, and a
    // relative XDG path is passed over.
    const Case cases[] = {
        {"/games/dw", "/xdg", "/home/ana", "/games/dw"},
        {nullptr, "/xdg", "/home/ana", "/xdg/duskward"},
        {"", "/xdg", "/home/ana", "/xdg/duskward"},
        {nullptr, nullptr, "/home/ana", "/home/ana/.local/share/duskward"},
        {nullptr, "relative/xdg", "/home/ana", "/home/ana/.local/share/duskward"},
    };
    // Null removes the variable, while an empty string sets it to empty; the cases need both.
    auto put = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
    for (const Case& c : cases) {
        put("DUSKWARD_DATA_DIR", c.dataDir);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(SettingsStore::defaultDataDir(), fs::path(c.expected));
    }
    for (const Env& e : env) put(e.name, e.had ? e.saved.c_str() : nullptr);
}

// SQLite reads names starting with "file:" as URIs; a save path must stay a plain file name.
TEST(SettingsStore, FileNameIsNeverReadAsUri) {
    TempDir dir;
    const fs::path cwd = fs::current_path();
    // Only a relative name can start with "file:", as an absolute path starts with a slash, so the
    // test has to work from inside the folder.
    fs::current_path(dir.path());
    // Read as a URI, this would name a database in memory and leave nothing on disk. As a plain
    // name, the question mark and what follows belong to the file name.
    const fs::path name = "file:save.db?mode=memory";
    {
        SettingsStore s(name);
        s.setInt("star", 4);
        EXPECT_TRUE(s.flush());
    }
    const bool onDisk = fs::exists(dir.path() / name);
    const int reread = SettingsStore(name).getInt("star");
    // Restored before the checks and before the temporary folder goes away, so the process does
    // not stay in a folder that is about to end.
    fs::current_path(cwd);
    EXPECT_TRUE(onDisk);
    EXPECT_EQ(reread, 4);
}

// Two copies of the game on one save used to keep their own values and the last
// flush won: the first copy's stars vanished under the second's flush.
TEST(SettingsStore, ASecondCopyWaitsForTheSaveInsteadOfSharingIt) {
    TempDir dir;
    const fs::path file = dir.path() / "save.db";
    auto first = std::make_unique<SettingsStore>(file);
    first->setInt("star", 100);
    ASSERT_TRUE(first->flush());

    // The first copy has finished its flush and is idle, yet still holds the save: it is held as
    // long as the store lives, not just during a write.
    SettingsStore second(file, {.startWaitMs = 50, .retryWaitMs = 50});
    EXPECT_EQ(second.status().state, dw::SaveState::Waiting);
    EXPECT_NE(second.status().reason.find("another copy"), std::string::npos) << second.status().reason;
    EXPECT_FALSE(second.loaded());
    EXPECT_TRUE(second.keys().empty());  // nothing shown in place of the real save
    EXPECT_FALSE(second.retryOpen());

    // Raises the saved value from 100 to 150 while the second copy waits. Reading 150 below proves
    // that it loads at the retry and keeps nothing from its first attempt.
    first->setInt("star", first->getInt("star") + 50);
    ASSERT_TRUE(first->flush());
    first.reset();  // the first copy exits

    ASSERT_TRUE(second.retryOpen());
    EXPECT_EQ(second.status().state, dw::SaveState::Saving);
    EXPECT_EQ(second.getInt("star"), 150);
    second.setInt("star", second.getInt("star") + 1);
    EXPECT_TRUE(second.flush());
    EXPECT_EQ(dwtest::peekInt(file, "star"), 151);
}

namespace {

// Runs `body` in a child process (for limits and users the test process must not
// keep) and returns what it reported: empty when every check held.
std::string inChild(const std::function<std::string()>& body) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string report = body();
        if (!report.empty() && write(out[1], report.data(), report.size()) < 0) _exit(3);
        // Leaving by _exit keeps the child from returning into the test, where it would repeat the
        // parent's checks and destroy its own copy of the temporary folder object.
        _exit(0);
    }
    // While the parent kept this end open, read would never see the end of the data and the loop
    // below would hang.
    close(out[1]);
    std::string report;
    char buf[512];
    // The pipe is drained before waitpid, because a child with a report larger than the pipe
    // buffer would block in write and never exit.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that crashes or exits early may have written nothing; the added status keeps the
    // report from looking like success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child ended with status " + std::to_string(status) + ")";
    return report;
}

// Failed checks of a child, as text.
struct Checks {
    std::string failures;
    void expect(bool ok, const std::string& what) {
        if (!ok) failures += what + "; ";
    }
    bool has(const std::string& text, const std::string& part, const std::string& what) {
        expect(text.find(part) != std::string::npos, what + " (got \"" + text + "\")");
        return text.find(part) != std::string::npos;
    }
};

std::string noticeText(const dw::Engine& e) {
    std::string all;
    for (const dw::Notice& n : e.notices().list()) all += n.text + "|";
    return all;
}

}  // namespace

// A save that cannot be opened at start used to give an empty store for the whole
// session, every later flush refused. Now the save shows as it is (or is waited
// for while locked), the player is told, and the first flush after the cause is
// gone saves everything.
TEST(SettingsStore, ASaveThatCannotBeOpenedAtStartIsShownWaitedForAndSavedOnceItCan) {
    struct Case {
        const char* name;
        // Makes the cause in the child and returns what takes it away.
        std::function<std::function<void()>(const fs::path& dir, const fs::path& file)> cause;
        dw::SaveState atStart;
        const char* reason;
    };
    // Static, so the step that undoes the lock can still reach the connection after the lambda
    // that opened it has returned.
    static sqlite3* holder = nullptr;
    const Case cases[] = {
        {"a lock another program holds",
         [](const fs::path&, const fs::path& file) -> std::function<void()> {
             sqlite3_open(file.c_str(), &holder);
             // The transaction is left open so that its lock stays. Closing the connection rolls
             // it back, and the update assigns each value to itself anyway.
             sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE kv SET ival = ival;",
                          nullptr, nullptr, nullptr);
             return [] { sqlite3_close(holder); };
         },
         dw::SaveState::Waiting, "lock"},
        {"a read-only folder",
         [](const fs::path& dir, const fs::path& file) -> std::function<void()> {
             // Permissions do not stop root: play a plain user who owns the folder.
             if (geteuid() == 0) {
                 // Ownership has to change first, while the process is still root; afterwards the
                 // new user could not open the files for writing or change the folder's mode.
                 for (const fs::path& p : {dir, file}) (void)!chown(p.c_str(), 65534, 65534);
                 // The group goes before the user, because once the user is no longer root the
                 // group can no longer be changed. This cannot be reversed, which is one reason
                 // for the child process.
                 if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(5);
             }
             chmod(dir.c_str(), 0555);
             return [dir] { chmod(dir.c_str(), 0755); };
         },
         dw::SaveState::NotSaving, "read-only"},
        {"a full disk",
         [](const fs::path&, const fs::path&) -> std::function<void()> {
             std::signal(SIGXFSZ, SIG_IGN);
             static rlimit old{};
             getrlimit(RLIMIT_FSIZE, &old);
             rlimit none = old;
             none.rlim_cur = 0;  // no file may grow: not the save, nor its journal files
             setrlimit(RLIMIT_FSIZE, &none);
             return [] { setrlimit(RLIMIT_FSIZE, &old); };
         },
         dw::SaveState::NotSaving, "limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "save.db";
        {
            // Closed before the fork, so the child inherits no open database and finds the save
            // free.
            SettingsStore s(file);
            s.setInt("star", 7);
            s.setString("nomeuser", "ana");
        }
        const std::string report = inChild([&] {
            Checks k;
            auto undo = c.cause(dir.path(), file);
            SettingsStore s(file, {.startWaitMs = 50, .retryWaitMs = 50});
            // Declared after the store it refers to, so it is destroyed first.
            dw::Engine e(s);
            k.expect(s.status().state == c.atStart, "state at start " + std::to_string(int(s.status().state)));
            k.has(s.status().reason, c.reason, "reason");
            if (c.atStart == dw::SaveState::Waiting) {
                k.expect(!s.loaded() && s.keys().empty(), "nothing loaded while the save is locked");
                k.has(noticeText(e), "waiting for the save: ", "notice");
                undo();
                // One step of 1.5 s passes the one-second retry mark, so a single call is enough.
                e.step(1.5f);  // the engine tries again once a second
                k.expect(s.loaded(), "loaded once the lock is gone");
            } else {
                k.has(noticeText(e), "progress is not being saved: ", "notice");
                k.has(e.log().all().empty() ? "" : e.log().all().back(), "progress is not being saved", "log");
                s.setInt("star", 8);
                k.expect(!s.flush() && s.dirty(), "a refused flush keeps the change");
                k.has(noticeText(e), "progress is not being saved: ", "notice after a refused flush");
                undo();
            }
            // 7 comes from the lock case, where nothing was changed yet, and 8 from the others,
            // where the refused change is kept. A fresh game would give 0.
            k.expect(s.getInt("star") == 7 || s.getInt("star") == 8, "the saved stars, not a fresh game");
            k.expect(s.getString("nomeuser") == "ana", "the saved name");
            s.setInt("star", 9);
            k.expect(s.flush(), "the flush after the cause is gone");
            k.expect(s.status().state == dw::SaveState::Saving && !s.dirty(), "saving again");
            // The notice is brought up to date by the engine and not by the flush, so one frame
            // has to pass before it is checked.
            e.step(1.0f / 60);
            k.expect(noticeText(e).find("progress") == std::string::npos &&
                         noticeText(e).find("waiting") == std::string::npos,
                     "the notice goes once it works (" + noticeText(e) + ")");
            return k.failures;
        });
        EXPECT_EQ(report, "");
        // Read by the parent after the child has ended, so the value must have come from the file
        // and not from a store's memory.
        EXPECT_EQ(dwtest::peekInt(file, "star"), 9);
    }
}
