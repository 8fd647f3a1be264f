#pragma once
// Where the scores live. One ScoreDatabase is one connection, used by one thread
// at a time. Two backends:
//   SQLite (a file path): WAL, synchronous=FULL, a busy timeout; the default.
//   PostgreSQL (postgresql://... or postgres://...): several servers may share
//   one table.
// Every value reaches SQL as a bound parameter. Failures throw DatabaseError.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/score_rules.h"

namespace dw::scoreserver {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class PostOutcome { stored, duplicate, banned, failed };

struct DatabaseOptions {
    int busyTimeoutMs = 5000;
    // SQLite: the server's writer copies its write-ahead log into the database
    // file on a thread of its own, so a commit never waits for that copy and
    // its flush (unless the log has grown far behind).
    bool checkpointInBackground = false;
    std::function<void(bool inlined, double seconds)> onCheckpoint;  // on either thread
    // PostgreSQL: the password, kept out of the URL (which shows in the process list).
    std::string password;
};

class ScoreDatabase {
public:
    virtual ~ScoreDatabase() = default;

    // One transaction, committed durably before it returns: each row is stored
    // unless its name is banned or the same name, score and score2 were stored at
    // or after `duplicateSince` (Unix seconds; later rows of the batch see the
    // earlier ones). Rows carry their clean name and `created`.
    virtual void storeBatch(std::span<const ScoreRow> rows, int64_t duplicateSince,
                            std::vector<PostOutcome>& outcomes) = 0;
    // Best first; equal scores: the later post first (as the game places them).
    virtual std::vector<ScoreRow> top(int limit) = 0;

    // Moderation.
    virtual std::vector<ScoreRow> list(int limit, const std::string& name) = 0;  // name "" = all
    virtual int removeRows(std::span<const int64_t> ids) = 0;
    virtual int ban(const std::string& name) = 0;  // returns rows removed
    virtual bool unban(const std::string& name) = 0;
    virtual std::vector<std::string> bans() = 0;

    // Changes whenever another connection has committed since the last call
    // (so a cached table can be refreshed); backends that cannot tell return 0.
    virtual uint64_t otherWriters() = 0;
    // True when the table may change behind this server's back at any moment
    // (several servers on one database): answers are then read, not cached.
    virtual bool shared() const = 0;
    // Cuts short a statement waiting on a lock or on the network (any thread).
    virtual void interrupt() = 0;
    virtual std::string describe() const = 0;  // for logs: no password
};

bool isPostgresUrl(const std::string& target);
std::unique_ptr<ScoreDatabase> openSqlite(const std::string& file, const DatabaseOptions& options);
std::unique_ptr<ScoreDatabase> openPostgres(const std::string& url, const DatabaseOptions& options);
std::unique_ptr<ScoreDatabase> openScoreDatabase(const std::string& target, const DatabaseOptions& options = {});

// A connection string with any password replaced by "***".
std::string redactUrl(const std::string& url);

}  // namespace dw::scoreserver
