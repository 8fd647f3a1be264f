// PostgreSQL backend: for operators whose players outgrow one machine. Several
// servers share one table; each post is one statement that checks the ban list
// and the duplicate window and inserts, all inside the batch's transaction.
#include <libpq-fe.h>

#include <mutex>
#include <utility>

#include "server/score_database.h"

namespace dw::scoreserver {

namespace {

// Owns one PGresult and clears it at the end of its scope. Copying is deleted because two owners
// would clear the same result twice. PQclear accepts null, which prepared() relies on.
struct Result {
    PGresult* r;
    explicit Result(PGresult* r) : r(r) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const { return PQntuples(r); }
    std::string text(int row, int col) const { return PQgetvalue(r, row, col); }
    int64_t integer(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
    bool boolean(int row, int col) const { return PQgetvalue(r, row, col)[0] == 't'; }
};

class PostgresDatabase final : public ScoreDatabase {
public:
    PostgresDatabase(const std::string& url, std::string password) : url_(url), password_(std::move(password)) {
        connect();
    }
    ~PostgresDatabase() override {
        std::lock_guard lock(cancelMutex_);
        if (cancel_) PQfreeCancel(cancel_);
        PQfinish(conn_);
    }

    void storeBatch(std::span<const ScoreRow> rows, int64_t duplicateSince, std::vector<PostOutcome>& out) override {
        // Filled before the connection is touched, so a caller that catches the exception finds
        // failed for every row, not leftovers from an earlier batch.
        out.assign(rows.size(), PostOutcome::failed);
        ensureConnected();
        command("BEGIN");
        try {
            const std::string since = std::to_string(duplicateSince);
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto& r = rows[i];
                const std::string score = std::to_string(r.score), score2 = std::to_string(r.score2),
                                  created = std::to_string(r.created), key = nameKey(r.name);
                const char* params[] = {r.name.c_str(), score.c_str(), score2.c_str(), created.c_str(), key.c_str(),
                                        since.c_str()};
                Result res = prepared("store", params, 6);
                // A ban wins over a duplicate when both are true; when neither is, the statement
                // has inserted the row.
                out[i] = res.boolean(0, 0) ? PostOutcome::banned : res.boolean(0, 1) ? PostOutcome::duplicate : PostOutcome::stored;
            }
            command("COMMIT");
        } catch (...) {
            Result(PQexec(conn_, "ROLLBACK"));
            // Rows already marked stored were undone with the transaction, so their outcome goes
            // back to failed.
            out.assign(rows.size(), PostOutcome::failed);
            throw;
        }
    }

    std::vector<ScoreRow> top(int limit) override {
        ensureConnected();
        const std::string l = std::to_string(limit);
        const char* params[] = {l.c_str()};
        return rowsOf(prepared("top", params, 1));
    }

    std::vector<ScoreRow> list(int limit, const std::string& name) override {
        ensureConnected();
        const std::string l = std::to_string(limit);
        const char* params[] = {l.c_str(), name.c_str()};
        return rowsOf(name.empty() ? prepared("top", params, 1) : prepared("named", params, 2));
    }

    int removeRows(std::span<const int64_t> ids) override {
        ensureConnected();
        int removed = 0;
        command("BEGIN");
        try {
            for (int64_t id : ids) {
                const std::string v = std::to_string(id);
                const char* params[] = {v.c_str()};
                // PQcmdTuples gives the affected row count as text: "1" for a deleted id, "0" for
                // one that is absent or repeated. The temporary Result lives to the end of this
                // expression, so stoi still reads valid memory.
                removed += std::stoi(PQcmdTuples(prepared("remove", params, 1).r));
            }
            command("COMMIT");
        } catch (...) {
            Result(PQexec(conn_, "ROLLBACK"));
            throw;
        }
        return removed;
    }

    int ban(const std::string& name) override {
        ensureConnected();
        const std::string key = nameKey(name);
        command("BEGIN");
        try {
            const char* add[] = {key.c_str(), name.c_str()};
            // The ban and the deletions share one transaction, so both take effect or neither
            // does. Banning a name again still removes its rows.
            prepared("ban", add, 2);
            // lower() may fold more than ASCII, so the rows are checked here.
            const char* k[] = {key.c_str()};
            Result candidates = prepared("named_like", k, 1);
            int removed = 0;
            for (int i = 0; i < candidates.rows(); ++i) {
                // The query just narrows the candidates. Equality of nameKey, the same key that
                // storeBatch tests against the ban list, decides what is deleted.
                if (nameKey(candidates.text(i, 1)) != key) continue;
                const std::string id = candidates.text(i, 0);
                const char* p[] = {id.c_str()};
                removed += std::stoi(PQcmdTuples(prepared("remove", p, 1).r));
            }
            command("COMMIT");
            return removed;
        } catch (...) {
            Result(PQexec(conn_, "ROLLBACK"));
            throw;
        }
    }

    bool unban(const std::string& name) override {
        ensureConnected();
        const std::string key = nameKey(name);
        const char* p[] = {key.c_str()};
        return std::string(PQcmdTuples(prepared("unban", p, 1).r)) != "0";
    }

    std::vector<std::string> bans() override {
        ensureConnected();
        Result r = prepared("bans", nullptr, 0);
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
        return out;
    }

    uint64_t otherWriters() override { return 0; }
    bool shared() const override { return true; }
    void interrupt() override {
        // The owning thread may be blocked inside libpq at this moment, so the cancel handle is
        // used and not conn_. The lock keeps connect() and the destructor from freeing that handle
        // during PQcancel.
        std::lock_guard lock(cancelMutex_);
        char err[256];
        if (cancel_) PQcancel(cancel_, err, sizeof err);
    }
    std::string describe() const override { return "PostgreSQL " + redactUrl(url_); }

private:
    void connect() {
        if (conn_) PQfinish(conn_);
        // The URL's settings, then the password given apart from it (libpq
        // also reads PGPASSWORD and PGPASSFILE by itself).
        const char* keys[] = {"dbname", password_.empty() ? nullptr : "password", nullptr};
        const char* values[] = {url_.c_str(), password_.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(conn_);
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
            throw DatabaseError("cannot connect to " + redactUrl(url_) + ": " + msg);
        }
        Result(PQexec(conn_, "SET client_min_messages = warning"));
        // Two servers starting together must not both create the table.
        command("SELECT pg_advisory_lock(7204511)");
        try {
            command("CREATE TABLE IF NOT EXISTS scores (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL,"
                    " score INTEGER NOT NULL, score2 INTEGER NOT NULL, created BIGINT NOT NULL);"
                    "CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id DESC);"
                    "CREATE INDEX IF NOT EXISTS scores_same ON scores (name, score, score2, created);"
                    "CREATE TABLE IF NOT EXISTS banned_names (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
                    " created BIGINT NOT NULL)");
        } catch (...) {
            Result(PQexec(conn_, "SELECT pg_advisory_unlock(7204511)"));
            throw;
        }
        command("SELECT pg_advisory_unlock(7204511)");
        prepare("store",
                "WITH b AS (SELECT EXISTS (SELECT 1 FROM banned_names WHERE name_key = $5::text) AS banned),"
                " d AS (SELECT EXISTS (SELECT 1 FROM scores WHERE name = $1::text AND score = $2::int AND score2 = $3::int"
                " AND created >= $6::bigint) AS dup),"
                " ins AS (INSERT INTO scores (name, score, score2, created) SELECT $1::text, $2::int, $3::int, $4::bigint"
                " FROM b, d WHERE NOT b.banned AND NOT d.dup RETURNING id)"
                " SELECT b.banned, d.dup, (SELECT count(*) FROM ins) FROM b, d");
        prepare("top", "SELECT id, name, score, score2, created FROM scores ORDER BY score DESC, id DESC LIMIT $1::int");
        prepare("named", "SELECT id, name, score, score2, created FROM scores WHERE name = $2::text"
                         " ORDER BY score DESC, id DESC LIMIT $1::int");
        prepare("named_like", "SELECT id, name FROM scores WHERE lower(name) = lower($1::text)");
        prepare("remove", "DELETE FROM scores WHERE id = $1::bigint");
        prepare("ban", "INSERT INTO banned_names (name_key, name, created) VALUES ($1::text, $2::text,"
                       " extract(epoch from now())::bigint) ON CONFLICT (name_key) DO UPDATE SET name = excluded.name");
        prepare("unban", "DELETE FROM banned_names WHERE name_key = $1::text");
        prepare("bans", "SELECT name FROM banned_names ORDER BY name_key");
        std::lock_guard lock(cancelMutex_);
        if (cancel_) PQfreeCancel(cancel_);
        cancel_ = PQgetCancel(conn_);
    }

    void ensureConnected() {
        // PQstatus reports what libpq last noticed and sends nothing. A connection dropped while
        // idle can still look good here: the next statement then fails, and the call after it
        // reconnects.
        if (PQstatus(conn_) == CONNECTION_OK) return;
        connect();
    }

    [[noreturn]] void fail(const char* what) {
        // Reads the connection's latest error, so it has to run before another command on conn_
        // replaces that text.
        std::string msg = PQerrorMessage(conn_);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        throw DatabaseError(std::string(what) + ": " + msg);
    }

    void command(const char* sql) {
        Result r(PQexec(conn_, sql));
        const auto st = PQresultStatus(r.r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(sql);
    }

    void prepare(const char* name, const char* sql) {
        // No parameter types are passed; the casts in the SQL, such as $2::int, fix them.
        Result r(PQprepare(conn_, name, sql, 0, nullptr));
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) fail(name);
    }

    Result prepared(const char* name, const char* const* params, int n) {
        Result r(PQexecPrepared(conn_, name, n, params, nullptr, nullptr, 0));
        const auto st = PQresultStatus(r.r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(name);
        // Hands the result over: r is left null, so its destructor clears nothing and the returned
        // object becomes the owner.
        return Result(std::exchange(r.r, nullptr));
    }

    // Expects the columns id, name, score, score2, created in that order, as "top" and "named"
    // select them.
    static std::vector<ScoreRow> rowsOf(const Result& r) {
        std::vector<ScoreRow> rows;
        rows.reserve(static_cast<size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i)
            rows.push_back({r.integer(i, 0), r.text(i, 1), static_cast<int32_t>(r.integer(i, 2)),
                            static_cast<int32_t>(r.integer(i, 3)), r.integer(i, 4)});
        return rows;
    }

    std::string url_;
    std::string password_;
    PGconn* conn_ = nullptr;
    std::mutex cancelMutex_;
    PGcancel* cancel_ = nullptr;
};

}  // namespace

std::unique_ptr<ScoreDatabase> openPostgres(const std::string& url, const DatabaseOptions& options) {
    return std::make_unique<PostgresDatabase>(url, options.password);
}

}  // namespace dw::scoreserver
