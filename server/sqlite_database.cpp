// The default backend: one SQLite file in WAL mode. synchronous=FULL makes
// every commit reach the disk before storeBatch returns, so "done" is never
// said of a row a crash could lose.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/score_database.h"

namespace dw::scoreserver {

namespace {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DatabaseError(sqlite3_errmsg(db_));
    }
    int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    ScoreRow row() const {
        return {integer(0), text(1), static_cast<int32_t>(integer(2)), static_cast<int32_t>(integer(3)), integer(4)};
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Log frames (pages) after which the write-ahead log is copied into the
// database file: SQLite's own default.
constexpr int kCheckpointFrames = 1000;
// The log starts over (instead of growing) only once a copy has caught up with
// it between two commits, which a steady stream of posts never allows. Past
// this length (~64 MB of 4 KiB pages) the copier copies again at once until
// little is left (the commits of one copy), and the writer copies that short
// rest itself, holding its next group back for a moment: then the log starts
// over.
constexpr int kRestartFrames = 16000;
constexpr int kShortRest = 400;
// However far behind the copies are, the log never grows past this (~256 MB).
constexpr int kMaxFrames = 64000;

// Copies the write-ahead log into the database file on a connection and a
// thread of its own. A copy (PASSIVE) never holds the write lock, so commits
// go on meanwhile; it flushes the database file before the log may start over.
class Checkpointer {
public:
    Checkpointer(const std::string& file, std::function<void(bool, double)> report) : report_(std::move(report)) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DatabaseError("cannot open " + file + " for checkpoints: " + msg);
        }
        thread_ = std::thread([this] { loop(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        sqlite3_interrupt(db_);
        wake_.notify_one();
        thread_.join();
        sqlite3_close(db_);
    }
    // After each commit, on the writer's connection: the frames the log holds
    // now. True when the writer should copy the rest itself.
    bool logged(int frames) {
        {
            std::lock_guard lock(mutex_);
            frames_ = frames;
        }
        wake_.notify_one();
        return frames >= kMaxFrames || (frames >= kRestartFrames && caughtUp_.exchange(false));
    }
    const std::function<void(bool, double)>& report() const { return report_; }

private:
    void loop() {
        int attemptedAt = 0;  // frames in the log at the last copy
        bool again = false;   // the log is long and much of it is not copied yet
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] {
                if (frames_ < attemptedAt) attemptedAt = 0;  // the log started over
                return stop_ || again || frames_ - attemptedAt >= kCheckpointFrames;
            });
            if (stop_) return;
            attemptedAt = frames_;
            lock.unlock();
            int logFrames = 0, copied = 0;
            const auto began = std::chrono::steady_clock::now();
            // Busy: the writer is copying itself; the next commit asks again.
            again = false;
            if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) == SQLITE_OK) {
                if (report_) report_(false, secondsSince(began));
                if (logFrames >= kRestartFrames) {
                    again = logFrames - copied > kShortRest;
                    caughtUp_ = !again;
                }
            }
            lock.lock();
        }
    }

    sqlite3* db_ = nullptr;
    std::function<void(bool, double)> report_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int frames_ = 0;
    bool stop_ = false;
    std::atomic<bool> caughtUp_{false};  // a copy has just ended with the log long
    std::thread thread_;
};

class SqliteDatabase final : public ScoreDatabase {
public:
    SqliteDatabase(const std::string& file, const DatabaseOptions& options) : file_(file), busyMs_(options.busyTimeoutMs) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DatabaseError("cannot open " + file + ": " + msg);
        }
        // Our own busy handler, so interrupt() also ends a wait for a lock.
        sqlite3_busy_handler(db_, &SqliteDatabase::onBusy, this);
        try {
            exec("PRAGMA journal_mode=WAL");
            Statement mode(db_, "PRAGMA journal_mode");
            if (!mode.step() || mode.text(0) != "wal") throw DatabaseError(file + " cannot use write-ahead logging");
            exec("PRAGMA synchronous=FULL");
            exec("CREATE TABLE IF NOT EXISTS scores (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                 " score INTEGER NOT NULL, score2 INTEGER NOT NULL,"
                 " created INTEGER NOT NULL DEFAULT (strftime('%s','now')));"
                 "CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id DESC);"
                 "CREATE INDEX IF NOT EXISTS scores_same ON scores (name, score, score2, created);"
                 "CREATE TABLE IF NOT EXISTS banned_names (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
                 " created INTEGER NOT NULL);");
            banned_ = std::make_unique<Statement>(db_, "SELECT 1 FROM banned_names WHERE name_key = ?1");
            insert_ = std::make_unique<Statement>(
                db_,
                "INSERT INTO scores (name, score, score2, created) SELECT ?1, ?2, ?3, ?4 WHERE NOT EXISTS"
                " (SELECT 1 FROM scores WHERE name = ?1 AND score = ?2 AND score2 = ?3 AND created >= ?5)");
            top_ = std::make_unique<Statement>(
                db_, "SELECT id, name, score, score2, created FROM scores ORDER BY score DESC, id DESC LIMIT ?1");
            version_ = std::make_unique<Statement>(db_, "PRAGMA data_version");
            if (options.checkpointInBackground) {
                checkpointer_ = std::make_unique<Checkpointer>(file, options.onCheckpoint);
                sqlite3_wal_hook(db_, &SqliteDatabase::onCommit, this);  // in place of the copy inside each commit
            }
        } catch (...) {
            close();
            throw;
        }
    }
    ~SqliteDatabase() override { close(); }

    void storeBatch(std::span<const ScoreRow> rows, int64_t duplicateSince, std::vector<PostOutcome>& out) override {
        out.assign(rows.size(), PostOutcome::failed);
        exec("BEGIN IMMEDIATE");
        try {
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto& r = rows[i];
                if (banned_->reset().bind(1, nameKey(r.name)).step()) {
                    out[i] = PostOutcome::banned;
                    continue;
                }
                insert_->reset().bind(1, r.name).bind(2, r.score).bind(3, r.score2).bind(4, r.created).bind(5, duplicateSince);
                insert_->step();
                out[i] = sqlite3_changes(db_) == 1 ? PostOutcome::stored : PostOutcome::duplicate;
            }
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            out.assign(rows.size(), PostOutcome::failed);
            throw;
        }
        banned_->reset();
        insert_->reset();
    }

    std::vector<ScoreRow> top(int limit) override {
        std::vector<ScoreRow> rows;
        top_->reset().bind(1, int64_t{limit});
        while (top_->step()) rows.push_back(top_->row());
        top_->reset();
        return rows;
    }

    std::vector<ScoreRow> list(int limit, const std::string& name) override {
        Statement s(db_, name.empty() ? "SELECT id, name, score, score2, created FROM scores ORDER BY score DESC, id DESC LIMIT ?1"
                                      : "SELECT id, name, score, score2, created FROM scores WHERE name = ?2"
                                        " ORDER BY score DESC, id DESC LIMIT ?1");
        s.bind(1, int64_t{limit});
        if (!name.empty()) s.bind(2, name);
        std::vector<ScoreRow> rows;
        while (s.step()) rows.push_back(s.row());
        return rows;
    }

    int removeRows(std::span<const int64_t> ids) override {
        int removed = 0;
        transaction([&] {
            Statement s(db_, "DELETE FROM scores WHERE id = ?1");
            for (int64_t id : ids) {
                s.reset().bind(1, id).step();
                removed += sqlite3_changes(db_);
            }
        });
        return removed;
    }

    int ban(const std::string& name) override {
        int removed = 0;
        transaction([&] {
            Statement add(db_, "INSERT OR REPLACE INTO banned_names (name_key, name, created) VALUES (?1, ?2, strftime('%s','now'))");
            add.bind(1, nameKey(name)).bind(2, name).step();
            // Every spelling that the ban covers goes from the table.
            Statement rows(db_, "SELECT id, name FROM scores WHERE lower(name) = ?1");
            rows.bind(1, nameKey(name));
            std::vector<int64_t> ids;
            while (rows.step())
                if (nameKey(rows.text(1)) == nameKey(name)) ids.push_back(rows.integer(0));
            Statement del(db_, "DELETE FROM scores WHERE id = ?1");
            for (int64_t id : ids) {
                del.reset().bind(1, id).step();
                removed += sqlite3_changes(db_);
            }
        });
        return removed;
    }

    bool unban(const std::string& name) override {
        Statement s(db_, "DELETE FROM banned_names WHERE name_key = ?1");
        s.bind(1, nameKey(name)).step();
        return sqlite3_changes(db_) > 0;
    }

    std::vector<std::string> bans() override {
        Statement s(db_, "SELECT name FROM banned_names ORDER BY name_key");
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.text(0));
        return out;
    }

    uint64_t otherWriters() override {
        version_->reset();
        const uint64_t v = version_->step() ? static_cast<uint64_t>(version_->integer(0)) : 0;
        version_->reset();
        return v;
    }
    bool shared() const override { return false; }
    void interrupt() override {
        interrupted_ = true;
        sqlite3_interrupt(db_);
    }
    std::string describe() const override { return "SQLite " + file_; }

private:
    static int onBusy(void* self, int count) {
        auto* db = static_cast<SqliteDatabase*>(self);
        if (db->interrupted_) return 0;
        using namespace std::chrono;
        if (count == 0) db->busySince_ = steady_clock::now();
        if (steady_clock::now() - db->busySince_ >= milliseconds(db->busyMs_)) return 0;
        std::this_thread::sleep_for(milliseconds(count < 10 ? 1 : 5));
        return 1;
    }

    static int onCommit(void* self, sqlite3* db, const char*, int frames) {
        auto& checkpointer = *static_cast<SqliteDatabase*>(self)->checkpointer_;
        if (!checkpointer.logged(frames)) return SQLITE_OK;
        const auto began = std::chrono::steady_clock::now();
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK &&
            checkpointer.report())
            checkpointer.report()(true, secondsSince(began));
        return SQLITE_OK;
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw DatabaseError(msg);
        }
    }

    template <class F>
    void transaction(F&& body) {
        exec("BEGIN IMMEDIATE");
        try {
            body();
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void close() {
        if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
        checkpointer_.reset();
        banned_.reset();
        insert_.reset();
        top_.reset();
        version_.reset();
        // Everything into the database file before it closes, so that the file
        // alone (a backup, a copy) holds every row. A stop may have interrupted
        // this connection: the copy waits for other writers again.
        if (db_) {
            interrupted_ = false;
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        sqlite3_close(db_);
        db_ = nullptr;
    }

    std::string file_;
    int busyMs_;
    sqlite3* db_ = nullptr;
    std::atomic<bool> interrupted_{false};
    std::chrono::steady_clock::time_point busySince_{};
    std::unique_ptr<Statement> banned_, insert_, top_, version_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace

std::unique_ptr<ScoreDatabase> openSqlite(const std::string& file, const DatabaseOptions& options) {
    return std::make_unique<SqliteDatabase>(file, options);
}

bool isPostgresUrl(const std::string& target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ScoreDatabase> openScoreDatabase(const std::string& target, const DatabaseOptions& options) {
    return isPostgresUrl(target) ? openPostgres(target, options) : openSqlite(target, options);
}

std::string redactUrl(const std::string& url) {
    // scheme://user:password@host... -> scheme://user:***@host...
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t at = url.find('@', scheme + 3);
    if (at == std::string::npos) return url;
    const size_t colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace dw::scoreserver
