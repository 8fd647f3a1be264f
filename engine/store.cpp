#include "engine/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <pwd.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace dw {

namespace fs = std::filesystem;

namespace {

// Column `type` values. Part of the file format: never renumber.
enum : int { kInt = 0, kFloat = 1, kString = 2 };
// flush() writes the variant's index as the tag.
static_assert(std::is_same_v<std::variant_alternative_t<kInt, SettingsStore::Value>, int32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<kFloat, SettingsStore::Value>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<kString, SettingsStore::Value>, std::string>);

// Floats keep their bit pattern in `ival`: SQLite stores NaN as NULL and writes
// -0.0 as integer 0, so the REAL column alone would not round-trip. `fval`
// holds the same value for anyone reading the file with other tools.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "ival INTEGER, fval REAL, sval TEXT)";
constexpr const char* kUpsert =
    "INSERT INTO kv(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
    "fval = excluded.fval, sval = excluded.sval";

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool sameValue(const SettingsStore::Value& a, const SettingsStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (auto* fa = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

std::string timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

enum class Open { Ok, Corrupt, Unavailable };

} // namespace

struct SettingsStore::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    std::string unavailable;  // why there is no usable file, when db is null
    bool flushedSinceAutoSave = false;

    ~Db() { close(); }

    void close() {
        for (sqlite3_stmt* s : {upsert, begin, commit, rollback}) sqlite3_finalize(s);
        upsert = begin = commit = rollback = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Runs a one-row pragma and returns its first column as text ("" on error).
    int pragma(const char* sql, std::string& out) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                auto* t = sqlite3_column_text(st, 0);
                out = t ? reinterpret_cast<const char*>(t) : "";
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        return rc;
    }

    // Opens `file`, checks it and loads every row into `out`. On Corrupt or
    // Unavailable `why` says what went wrong and the connection is closed.
    Open open(const fs::path& file, ValueMap& out, std::string& why) {
        auto fail = [&](Open kind, std::string reason) {
            why = std::move(reason);
            out.clear();
            close();
            return kind;
        };
        auto failRc = [&](int rc, const std::string& what) {
            return fail(isCorruption(rc) ? Open::Corrupt : Open::Unavailable, what + error());
        };

        // This SQLite reads names starting with "file:" as URIs; an absolute path never does.
        std::error_code ec;
        fs::path path = fs::absolute(file, ec);
        if (ec) path = file;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK) return failRc(rc, "");
        sqlite3_extended_result_codes(db, 1);
        // Until the file has passed its checks, closing must not checkpoint or delete a
        // -wal sibling: it belongs with the file if the file is moved aside.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Another running copy of the game may hold the write lock for a moment.
        sqlite3_busy_timeout(db, 250);

        // Check before anything is written, so a bad file is moved aside as it was found.
        std::string check;
        rc = pragma("PRAGMA integrity_check(1)", check);
        if (rc != SQLITE_OK) return failRc(rc, "");
        if (check != "ok") {
            std::replace(check.begin(), check.end(), '\n', ' ');
            return fail(Open::Corrupt, "integrity check failed: " + check);
        }

        std::string objects;
        rc = pragma("SELECT count(*) FROM sqlite_schema", objects);
        if (rc != SQLITE_OK) return failRc(rc, "");
        if (objects != "0") {
            sqlite3_stmt* st = nullptr;
            rc = sqlite3_prepare_v2(db, "SELECT key, type, ival, fval, sval FROM kv", -1, &st,
                                    nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(st);
                if ((rc & 0xff) == SQLITE_ERROR) return fail(Open::Corrupt, "not a settings file: " + error());
                return failRc(rc, "");
            }
            std::string bad;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (sqlite3_column_type(st, 0) != SQLITE_TEXT ||
                    sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
                    bad = "a row without a text key or an integer type";
                    break;
                }
                std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(st, 0)));
                int64_t type = sqlite3_column_int64(st, 1);
                int64_t ival = sqlite3_column_int64(st, 2);
                bool ivalIsInt = sqlite3_column_type(st, 2) == SQLITE_INTEGER;
                int fvalType = sqlite3_column_type(st, 3);
                if (type == kInt && ivalIsInt && ival >= std::numeric_limits<int32_t>::min() &&
                    ival <= std::numeric_limits<int32_t>::max()) {
                    out.insert_or_assign(std::move(key), Value(static_cast<int32_t>(ival)));
                } else if (type == kFloat && ivalIsInt && ival >= 0 && ival <= 0xffffffffLL &&
                           (fvalType == SQLITE_FLOAT || fvalType == SQLITE_NULL)) {
                    out.insert_or_assign(std::move(key),
                                         Value(std::bit_cast<float>(static_cast<uint32_t>(ival))));
                } else if (type == kString && sqlite3_column_type(st, 4) == SQLITE_TEXT) {
                    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
                    out.insert_or_assign(
                        std::move(key),
                        Value(std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, 4)))));
                } else {
                    bad = "a value of the wrong type";
                    break;
                }
            }
            sqlite3_finalize(st);
            if (!bad.empty()) return fail(Open::Corrupt, bad);
            if (rc != SQLITE_DONE) return failRc(rc, "");
            // A kv table without a unique key is someone else's table.
            rc = sqlite3_prepare_v2(db, kUpsert, -1, &st, nullptr);
            sqlite3_finalize(st);
            if ((rc & 0xff) == SQLITE_ERROR) return fail(Open::Corrupt, "not a settings file: " + error());
            if (rc != SQLITE_OK) return failRc(rc, "");
        }

        // Everything checked: from here on the file is ours to write.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        std::string mode;
        rc = pragma("PRAGMA journal_mode=WAL", mode);
        if (rc != SQLITE_OK) return failRc(rc, "");
        if (mode != "wal") {
            // The rollback journal is still atomic with synchronous=FULL, only slower.
            std::fprintf(stderr, "duskward: settings file '%s' cannot use WAL (journal mode '%s')\n",
                         file.c_str(), mode.c_str());
            if (mode != "delete" && mode != "truncate" && mode != "persist")
                return fail(Open::Unavailable, "unsafe journal mode '" + mode + "'");
        }
        if ((rc = exec("PRAGMA synchronous=FULL")) != SQLITE_OK) return failRc(rc, "");
        if ((rc = exec(kSchema)) != SQLITE_OK) return failRc(rc, "");
        for (auto [sql, st] : {std::pair{kUpsert, &upsert}, std::pair{"BEGIN IMMEDIATE", &begin},
                               std::pair{"COMMIT", &commit}, std::pair{"ROLLBACK", &rollback}}) {
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
            if (rc != SQLITE_OK) return failRc(rc, "");
        }
        return Open::Ok;
    }

    // One statement step; true when it completed.
    static bool run(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
};

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)), db_(new Db) {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        db_->unavailable = "cannot create folder '" + file_.parent_path().string() + "': " + ec.message();
        std::fprintf(stderr, "duskward: settings will not be saved: %s\n", db_->unavailable.c_str());
        return;
    }

    std::string why;
    Open result = db_->open(file_, values_, why);
    if (result == Open::Corrupt) {
        // Never overwrite a save we cannot read: keep it, with its journal files, under a new name.
        fs::path aside = withSuffix(file_, ".corrupt-" + timestamp());
        for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n)
            aside = withSuffix(file_, ".corrupt-" + timestamp() + "-" + std::to_string(n));
        fs::rename(file_, aside, ec);
        if (ec) {
            db_->unavailable = "the unreadable file could not be moved aside (" + ec.message() + ")";
            std::fprintf(stderr,
                         "duskward: settings file '%s' is unreadable (%s) and could not be moved "
                         "aside (%s); starting with empty settings that will not be saved\n",
                         file_.c_str(), why.c_str(), ec.message().c_str());
            return;
        }
        for (const char* sibling : {"-wal", "-shm", "-journal"}) {
            std::error_code sec;
            if (fs::exists(withSuffix(file_, sibling), sec))
                fs::rename(withSuffix(file_, sibling), withSuffix(aside, sibling), sec);
        }
        quarantined_ = aside;
        std::fprintf(stderr,
                     "duskward: settings file '%s' is unreadable (%s);\n"
                     "duskward: kept it as '%s' and starting with empty settings\n",
                     file_.c_str(), why.c_str(), aside.c_str());
        result = db_->open(file_, values_, why);
    }
    if (result != Open::Ok) {
        db_->unavailable = why;
        std::fprintf(stderr, "duskward: cannot open settings file '%s' (%s); settings will not be saved\n",
                     file_.c_str(), why.c_str());
    }
}

SettingsStore::~SettingsStore() {
    if (dirty()) flush();
    delete db_;
}

int32_t SettingsStore::getInt(std::string_view key, int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string SettingsStore::getString(std::string_view key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

void SettingsStore::markDirty(std::string_view key) {
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(std::string(key), true);
}

void SettingsStore::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(v));
    } else {
        // Scripts rewrite the same values every frame; those writes need no saving.
        if (sameValue(it->second, v)) return;
        it->second = std::move(v);
    }
    markDirty(key);
}

void SettingsStore::setInt(std::string_view key, int32_t value) { set(key, Value(value)); }

void SettingsStore::setFloat(std::string_view key, float value) { set(key, Value(value)); }

void SettingsStore::setString(std::string_view key, const std::string& value) {
    // Compare and assign in place so an unchanged or reused string costs no allocation.
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (auto* s = std::get_if<std::string>(&it->second)) {
            if (*s == value) return;
            *s = value;
            markDirty(key);
            return;
        }
    }
    set(key, Value(value));
}

bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool SettingsStore::flush() {
    if (!db_) {  // memory only: nothing to write
        dirty_.clear();
        return true;
    }
    if (dirty_.empty()) return true;
    Db& d = *db_;
    if (!d.db) {
        std::fprintf(stderr, "duskward: could not save settings to '%s': %s; %zu changes kept in memory\n",
                     file_.c_str(), d.unavailable.c_str(), dirty_.size());
        return false;
    }

    bool ok = Db::run(d.begin);
    if (ok) {
        for (const auto& [key, unused] : dirty_) {
            const Value& v = values_.at(key);
            sqlite3_stmt* st = d.upsert;
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
            if (auto* i = std::get_if<int32_t>(&v)) {
                sqlite3_bind_int(st, 3, *i);
                sqlite3_bind_null(st, 4);
                sqlite3_bind_null(st, 5);
            } else if (auto* f = std::get_if<float>(&v)) {
                sqlite3_bind_int64(st, 3, std::bit_cast<uint32_t>(*f));
                sqlite3_bind_double(st, 4, static_cast<double>(*f));
                sqlite3_bind_null(st, 5);
            } else {
                const auto& s = std::get<std::string>(v);
                sqlite3_bind_null(st, 3);
                sqlite3_bind_null(st, 4);
                sqlite3_bind_text(st, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            ok = Db::run(st);
            sqlite3_clear_bindings(st);
            if (!ok) break;
        }
    }
    if (ok) ok = Db::run(d.commit);
    if (!ok) {
        std::string why = d.error();
        if (!sqlite3_get_autocommit(d.db)) Db::run(d.rollback);
        std::fprintf(stderr, "duskward: could not save settings to '%s': %s; %zu changes kept in memory\n",
                     file_.c_str(), why.c_str(), dirty_.size());
        return false;
    }
    dirty_.clear();
    d.flushedSinceAutoSave = true;
    return true;
}

void SettingsStore::autoSave(double realNow, double interval) {
    // An explicit flush counts as a save; the clock may also have been reset.
    if ((db_ && db_->flushedSinceAutoSave) || realNow < lastSave_) {
        if (db_) db_->flushedSinceAutoSave = false;
        lastSave_ = realNow;
    }
    if (!dirty() || realNow - lastSave_ < interval) return;
    flush();
    // A refused save is retried one interval later, not every frame.
    lastSave_ = realNow;
    if (db_) db_->flushedSinceAutoSave = false;
}

std::vector<std::string> SettingsStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

const SettingsStore::Value* SettingsStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

fs::path SettingsStore::defaultDataDir() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    // Used as given, with no folder appended, and unlike the XDG path it may be relative. A
    // variable set to nothing counts as unset.
    if (std::string d = env("DUSKWARD_DATA_DIR"); !d.empty()) return d;
    // Relative XDG paths are invalid by that convention and are ignored.
    if (std::string x = env("XDG_DATA_HOME"); !x.empty() && fs::path(x).is_absolute())
        return fs::path(x) / "duskward";
    std::string home = env("HOME");
    // Without HOME the user database supplies the folder; failing that too, the path starts at the
    // current directory.
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    fs::path base = home.empty() ? fs::path(".") : fs::path(home);
    return base / ".local" / "share" / "duskward";
}

} // namespace dw
