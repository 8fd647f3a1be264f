#include "engine/data/save_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>

namespace dw {

namespace fs = std::filesystem;

namespace {

// Column `type` values. Part of the file format: never renumber.
enum : int { kInt = 0, kFloat = 1, kString = 2 };
// write() stores the variant's index as the tag.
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

// SQLite's longest path name, its terminating NUL included.
constexpr size_t kMaxPathBytes = 512;

// A flush waits this long for a lock another program holds; it is tried again later.
constexpr int kWriteWaitMs = 250;

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// What an operating-system error means for a save, in the player's words.
std::string systemReason(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return "the disk is full";
        case EFBIG: return "the save file has reached the file size limit";
        case EROFS: return "the save folder is on a read-only disk";
        case EACCES:
        case EPERM: return "the save folder or file cannot be written (permission denied)";
        default: return std::strerror(err);
    }
}

// Why a file SQLite could open only for reading cannot be written.
std::string readOnlyReason(const fs::path& file) {
    struct statvfs vfs {};
    if (::statvfs(file.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return systemReason(EROFS);
    if (::access(file.c_str(), W_OK) != 0) {
        if (errno == EACCES || errno == EPERM) return "the save file is read-only (permission denied)";
        return systemReason(errno);
    }
    return "the save file could be opened only for reading";
}

// A key as it may be shown in a message: plain text, shortened.
std::string printable(const std::string& key) {
    std::string out = "'";
    for (unsigned char c : key.substr(0, 40)) out += (c >= ' ' && c < 0x7f) ? static_cast<char>(c) : '?';
    return out + (key.size() > 40 ? "...'" : "'");
}

std::string sqliteReason(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    const int sys = db ? sqlite3_system_errno(db) : 0;
    if (primary == SQLITE_FULL) return "the disk is full";
    if (rc == SQLITE_READONLY_DIRECTORY) return "the save folder is read-only";
    if (primary == SQLITE_READONLY) return "the save file is read-only";
    if (isBusy(rc)) return "another program holds a lock on it";
    if (isCorruption(rc)) return std::string("the file is damaged (") + sqlite3_errstr(rc) + ")";
    if (sys != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) return systemReason(sys);
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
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

// An absolute path as an SQLite URI: everything but plain path characters escaped.
std::string fileUri(const fs::path& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?" + query;
}

enum class Mode { ReadWrite, ReadOnly, Immutable };

// The saves this process has locked, by file identity. A second store on one of them
// in the same process is refused before it opens the file: closing a descriptor of a
// file drops every record lock the process holds on it, SQLite's own included.
struct LockedSaves {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
};
LockedSaves& lockedSaves() {
    static LockedSaves* saves = new LockedSaves;  // never destroyed: stores may close during exit
    return *saves;
}

}  // namespace

struct SaveFile::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Db() {
        for (sqlite3_stmt* s : {upsert, begin, commit, rollback}) sqlite3_finalize(s);
        if (db) sqlite3_close_v2(db);
    }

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

    // Opens `file`, checks it and reads every row. Only ReadWrite writes anything,
    // and only once the file has passed its checks.
    std::string note;  // see SaveFile::note()
    std::string skippedRows;  // rows that could not be read, in words; empty when none

    Opened open(const fs::path& file, Mode mode, int waitMs, std::vector<Row>& rows, std::string& reason) {
        auto fail = [&](Opened kind, std::string why) {
            reason = std::move(why);
            rows.clear();
            return kind;
        };
        auto failRc = [&](int rc) {
            Opened other = mode == Mode::ReadWrite ? Opened::Unwritable : Opened::Unreadable;
            Opened kind = isCorruption(rc) ? Opened::Corrupt : isBusy(rc) ? Opened::Busy : other;
            return fail(kind, sqliteReason(db, rc));
        };

        // This SQLite reads names starting with "file:" as URIs; an absolute path never does.
        std::error_code ec;
        fs::path path = fs::absolute(file, ec);
        if (ec) path = file;
        int rc = mode == Mode::Immutable
                     ? sqlite3_open_v2(fileUri(path, "immutable=1").c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                     : sqlite3_open_v2(path.c_str(), &db,
                                       mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                               : SQLITE_OPEN_READONLY,
                                       nullptr);
        if (rc != SQLITE_OK) return failRc(rc);
        sqlite3_extended_result_codes(db, 1);
        // SQLite falls back to read-only without a word when the file or its disk is:
        // such a connection must not count as open, or the save is never tried again.
        if (mode == Mode::ReadWrite && sqlite3_db_readonly(db, "main") == 1)
            return fail(Opened::Unwritable, readOnlyReason(path));
        // Until the file has passed its checks, closing must not checkpoint or delete a
        // -wal sibling: it belongs with the file if the file is moved aside.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, waitMs);

        // Check before anything is written, so a bad file is moved aside as it was found.
        std::string check;
        rc = pragma("PRAGMA integrity_check(1)", check);
        if (rc != SQLITE_OK) return failRc(rc);
        if (check != "ok") {
            std::replace(check.begin(), check.end(), '\n', ' ');
            return fail(Opened::Corrupt, "integrity check failed: " + check);
        }

        std::string objects;
        rc = pragma("SELECT count(*) FROM sqlite_schema", objects);
        if (rc != SQLITE_OK) return failRc(rc);
        if (objects != "0") {
            sqlite3_stmt* st = nullptr;
            rc = sqlite3_prepare_v2(db, "SELECT key, type, ival, fval, sval FROM kv", -1, &st, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(st);
                if ((rc & 0xff) == SQLITE_ERROR) return fail(Opened::Corrupt, "not a save file: " + std::string(sqlite3_errmsg(db)));
                return failRc(rc);
            }
            int skipped = 0;
            std::string skippedKeys;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const bool textKey = sqlite3_column_type(st, 0) == SQLITE_TEXT;
                std::string key = textKey ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                        static_cast<size_t>(sqlite3_column_bytes(st, 0)))
                                          : std::string();
                // A row without a text key or an integer type is of no type we read.
                const bool typed = textKey && sqlite3_column_type(st, 1) == SQLITE_INTEGER;
                int64_t type = typed ? sqlite3_column_int64(st, 1) : -1;
                int64_t ival = sqlite3_column_int64(st, 2);
                bool ivalIsInt = sqlite3_column_type(st, 2) == SQLITE_INTEGER;
                int fvalType = sqlite3_column_type(st, 3);
                if (type == kInt && ivalIsInt && ival >= std::numeric_limits<int32_t>::min() &&
                    ival <= std::numeric_limits<int32_t>::max()) {
                    rows.push_back({std::move(key), Value(static_cast<int32_t>(ival))});
                } else if (type == kFloat && ivalIsInt && ival >= 0 && ival <= 0xffffffffLL &&
                           (fvalType == SQLITE_FLOAT || fvalType == SQLITE_NULL)) {
                    rows.push_back({std::move(key), Value(std::bit_cast<float>(static_cast<uint32_t>(ival)))});
                } else if (type == kString && sqlite3_column_type(st, 4) == SQLITE_TEXT) {
                    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
                    rows.push_back(
                        {std::move(key), Value(std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, 4))))});
                } else {
                    // One damaged value costs that value, not the whole save: the rest loads,
                    // and the row stays on disk until the game writes that key again.
                    if (++skipped <= 3) skippedKeys += (skippedKeys.empty() ? "" : ", ") + printable(key);
                }
            }
            sqlite3_finalize(st);
            if (skipped > 0)
                skippedRows = std::to_string(skipped) + (skipped == 1 ? " value" : " values") +
                              " of the wrong type left out (" + skippedKeys + (skipped > 3 ? ", ..." : "") +
                              "); the rest is loaded";
            if (rc != SQLITE_DONE) return failRc(rc);
            // A kv table without a unique key is someone else's table.
            rc = sqlite3_prepare_v2(db, kUpsert, -1, &st, nullptr);
            sqlite3_finalize(st);
            if ((rc & 0xff) == SQLITE_ERROR) return fail(Opened::Corrupt, "not a save file: " + std::string(sqlite3_errmsg(db)));
            if (rc != SQLITE_OK && mode == Mode::ReadWrite) return failRc(rc);
        }
        if (mode != Mode::ReadWrite) return Opened::Ok;

        // Everything checked: from here on the file is ours to write.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        std::string journal;
#ifdef __EMSCRIPTEN__
        // A browser copies the changed files of the save's folder into its own
        // store after each write: a log that grows to its checkpoint (megabytes)
        // would be copied whole every time, a rollback journal is gone once the
        // write is in, and only the small database file is copied.
        rc = pragma("PRAGMA journal_mode=DELETE", journal);
#else
        rc = pragma("PRAGMA journal_mode=WAL", journal);
#endif
        if (rc != SQLITE_OK) return failRc(rc);
        // The rollback journal is still atomic with synchronous=FULL, only slower.
        if (journal != "wal" && journal != "delete" && journal != "truncate" && journal != "persist")
            return fail(Opened::Unwritable, "unsafe journal mode '" + journal + "'");
#ifndef __EMSCRIPTEN__
        if (journal != "wal") note = "it cannot use WAL (journal mode '" + journal + "'); saving is slower";
#endif
        if ((rc = exec("PRAGMA synchronous=FULL")) != SQLITE_OK) return failRc(rc);
        if ((rc = exec(kSchema)) != SQLITE_OK) return failRc(rc);
        for (auto [sql, st] : {std::pair{kUpsert, &upsert}, std::pair{"BEGIN IMMEDIATE", &begin},
                               std::pair{"COMMIT", &commit}, std::pair{"ROLLBACK", &rollback}}) {
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
            if (rc != SQLITE_OK) return failRc(rc);
        }
        sqlite3_busy_timeout(db, kWriteWaitMs);
        return Opened::Ok;
    }

    // One statement step; true when it completed.
    static bool run(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
};

SaveFile::SaveFile(fs::path file) : file_(std::move(file)) {}

SaveFile::~SaveFile() { close(); }

bool SaveFile::isOpen() const { return db_ != nullptr; }

void SaveFile::close() {
    delete db_;
    db_ = nullptr;
    unlock();
}

void SaveFile::unlock() {
    if (lockFd_ < 0) return;
    struct stat st {};
    if (::fstat(lockFd_, &st) == 0) {
        LockedSaves& saves = lockedSaves();
        std::lock_guard guard(saves.mutex);
        saves.files.erase({st.st_dev, st.st_ino});
    }
    ::close(lockFd_);  // gives the lock up
    lockFd_ = -1;
}

bool SaveFile::lock(std::string& reason, Opened& failure) {
    if (lockFd_ >= 0) return true;
    emptyAtStart_ = false;
    const std::string inUse = "another copy of the game is using it";
    const std::string closeIt = "; close that copy to play here";
    if (struct stat st {}; ::stat(file_.c_str(), &st) == 0) {
        LockedSaves& saves = lockedSaves();
        std::lock_guard guard(saves.mutex);
        if (saves.files.count({st.st_dev, st.st_ino})) {
            reason = inUse + " (this process)" + closeIt;
            failure = Opened::InUse;
            return false;
        }
    }
    // The lock is taken on the save itself, not on a file beside it: a second name
    // for the save (a hard or symbolic link) or a deleted lock file must not let a
    // second copy in. flock() locks are apart from SQLite's own record locks.
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool created = fd >= 0;
    const int createError = errno;
    // A save on a read-only disk or in a read-only folder is still locked: a lock needs no writing.
    if (!created) fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A save that is missing and cannot be made is only a save that is not written.
        const bool missing = errno == ENOENT && createError != EEXIST;
        failure = missing ? Opened::Unwritable : Opened::Unreadable;
        reason = systemReason(missing ? createError : errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = S_ISDIR(st.st_mode) ? "the save is a folder, not a file" : "the save is not a regular file";
        failure = Opened::Unreadable;
        return false;
    }
    const fs::path pidPath = withSuffix(file_, ".lock");
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            char buf[24] = {};
            long pid = 0;
            if (int pf = ::open(pidPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); pf >= 0) {
                if (pread(pf, buf, sizeof buf - 1, 0) > 0) pid = std::strtol(buf, nullptr, 10);
                ::close(pf);
            }
            reason = inUse;
            if (pid > 0) reason += " (process " + std::to_string(pid) + ")";
            reason += closeIt;
            failure = Opened::InUse;
        } else {
            reason = std::string("cannot lock it: ") + std::strerror(e);
            failure = Opened::Unreadable;
        }
        return false;
    }
    {
        LockedSaves& saves = lockedSaves();
        std::lock_guard guard(saves.mutex);
        saves.files.insert({st.st_dev, st.st_ino});
    }
    emptyAtStart_ = !created && st.st_size == 0;
    // Says who holds the lock, for the message a second copy gives. Always the same
    // width, so the file is overwritten in place: truncating it would cost a disk flush.
    if (int pf = ::open(pidPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); pf >= 0) {
        char pid[24];
        const int n = std::snprintf(pid, sizeof pid, "%-20ld\n", static_cast<long>(getpid()));
        if (pwrite(pf, pid, static_cast<size_t>(n), 0) < 0) {
            // A full disk may refuse even these bytes; the lock holds without them.
        }
        ::close(pf);
    }
    lockFd_ = fd;
    return true;
}

SaveFile::Opened SaveFile::readOnly(std::vector<Row>& rows, std::string& reason) {
    rows.clear();
    std::error_code ec;
    if (!fs::exists(file_, ec)) return Opened::Unwritable;  // nothing to read: a new save
    // A WAL database needs its shared-memory file to be read; in a folder where
    // that cannot be made, the file is read as it stands on disk.
    bool damaged = false;
    for (Mode mode : {Mode::ReadOnly, Mode::Immutable}) {
        Db db;
        Opened r = db.open(file_, mode, 0, rows, reason);
        if (r == Opened::Ok) {
            note_ = db.skippedRows;
            return Opened::Unwritable;
        }
        if (r == Opened::Busy) return r;
        damaged = damaged || r == Opened::Corrupt;
    }
    // A damaged file that cannot be moved aside now reads as a new save; it is
    // moved aside once the folder can be written.
    rows.clear();
    return damaged ? Opened::Unwritable : Opened::Unreadable;
}

SaveFile::Opened SaveFile::open(std::vector<Row>& rows, int waitMs, std::string& reason) {
    rows.clear();
    delete db_;
    db_ = nullptr;
    note_.clear();
    std::error_code ec;
    // SQLite cannot open a longer path, and would say only that there is no such file.
    if (const size_t length = fs::absolute(file_, ec).native().size(); length >= kMaxPathBytes) {
        reason = "the path of the save is too long (" + std::to_string(length) + " bytes; at most " +
                 std::to_string(kMaxPathBytes - 1) + ")";
        return fs::exists(file_, ec) ? Opened::Unreadable : Opened::Unwritable;
    }
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        reason = "cannot create the folder '" + file_.parent_path().string() + "' (" + ec.message() + ")";
        return Opened::Unwritable;
    }
    Opened failure = Opened::Unwritable;
    if (!lock(reason, failure)) {
        if (failure != Opened::Unwritable) return failure;
        // No lock can be had here, so nothing may be written either: only read.
        std::string readReason;
        Opened r = readOnly(rows, readReason);
        if (r != Opened::Unwritable) reason = readReason;
        return r;
    }
    matchJournalModes();
    auto db = std::make_unique<Db>();
    Opened r = db->open(file_, Mode::ReadWrite, waitMs, rows, reason);
    if (r == Opened::Ok) {
        for (const std::string* n : {&db->note, &db->skippedRows})
            if (!n->empty()) note_ += (note_.empty() ? "" : "; ") + *n;
        if (emptyAtStart_ && rows.empty())
            note_ += std::string(note_.empty() ? "" : "; ") + "it was empty (0 bytes), so a new game starts";
        emptyAtStart_ = false;  // said once
        db_ = db.release();
        return r;
    }
    db.reset();
    if (r != Opened::Unwritable) return r;
    std::string readReason;
    Opened ro = readOnly(rows, readReason);
    if (ro != Opened::Unwritable) reason = readReason;
    return ro;
}

void SaveFile::matchJournalModes() {
    // SQLite makes the -wal and -shm files with the save's permissions. Made while
    // the save was read-only, they would keep it so after the save is made writable.
    struct stat save {};
    if (::stat(file_.c_str(), &save) != 0 || !(save.st_mode & S_IWUSR)) return;
    for (const char* sibling : {"-wal", "-shm"}) {
        const fs::path p = withSuffix(file_, sibling);
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))
            ::chmod(p.c_str(), save.st_mode & 0666);
    }
}

fs::path SaveFile::moveAside(std::string& reason) {
    delete db_;
    db_ = nullptr;
    std::error_code ec;
    // Never overwrite a save we cannot read: keep it, with its journal files, under a new name.
    fs::path aside = withSuffix(file_, ".corrupt-" + timestamp());
    for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n)
        aside = withSuffix(file_, ".corrupt-" + timestamp() + "-" + std::to_string(n));
    fs::rename(file_, aside, ec);
    if (ec) {
        reason = "it could not be moved aside (" + ec.message() + ")";
        return {};
    }
    // The lock went with the old file; the next open takes it on the new one.
    unlock();
    for (const char* sibling : {"-wal", "-shm", "-journal"}) {
        std::error_code sec;
        if (fs::exists(withSuffix(file_, sibling), sec)) fs::rename(withSuffix(file_, sibling), withSuffix(aside, sibling), sec);
    }
    return aside;
}

bool SaveFile::write(const std::vector<std::pair<const std::string*, const Value*>>& rows, std::string& reason) {
    if (!db_) {
        reason = "the save is not open";
        return false;
    }
    Db& d = *db_;
    int rc = sqlite3_step(d.begin);
    sqlite3_reset(d.begin);
    bool ok = rc == SQLITE_DONE;
    if (ok) {
        for (const auto& [key, v] : rows) {
            sqlite3_stmt* st = d.upsert;
            sqlite3_bind_text(st, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 2, static_cast<int>(v->index()));
            if (auto* i = std::get_if<int32_t>(v)) {
                sqlite3_bind_int(st, 3, *i);
                sqlite3_bind_null(st, 4);
                sqlite3_bind_null(st, 5);
            } else if (auto* f = std::get_if<float>(v)) {
                sqlite3_bind_int64(st, 3, std::bit_cast<uint32_t>(*f));
                sqlite3_bind_double(st, 4, static_cast<double>(*f));
                sqlite3_bind_null(st, 5);
            } else {
                const auto& s = std::get<std::string>(*v);
                sqlite3_bind_null(st, 3);
                sqlite3_bind_null(st, 4);
                sqlite3_bind_text(st, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            rc = sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            ok = rc == SQLITE_DONE;
            if (!ok) break;
        }
    }
    if (ok) {
        rc = sqlite3_step(d.commit);
        sqlite3_reset(d.commit);
        ok = rc == SQLITE_DONE;
    }
    if (!ok) {
        reason = sqliteReason(d.db, rc);
        if (!sqlite3_get_autocommit(d.db)) Db::run(d.rollback);
        return false;
    }
    return true;
}

}  // namespace dw
