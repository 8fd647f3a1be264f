#pragma once
// Between the network and the database. Posts are queued for one writer
// thread, which stores everything queued so far in one transaction (group
// commit: posts that arrive together share one disk flush) and answers each
// post only after that transaction is durable. It starts the next group as
// soon as one is stored, so a post waits at most for the group being stored
// when it came and then for its own. The top 100 rows are kept as a ready
// answer, read again after a commit that stored a row that belongs in it and
// whenever another connection (the moderation command) has written; a database
// that other servers share is read for every fetch instead, on a small pool of
// reader connections.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/metrics.h"
#include "server/score_database.h"
#include "server/server_log.h"

namespace dw::scoreserver {

struct ServiceOptions {
    std::string database;
    DatabaseOptions db;
    double duplicateWindow = 10;
    int maxPending = 20000;
    int readers = 2;
    // On the writer thread, after the answers of one group: lets the caller
    // hand them on together.
    std::function<void()> answered;
};

class ScoreService {
public:
    using PostDone = std::function<void(PostOutcome)>;             // called on the writer thread
    using FetchDone = std::function<void(bool ok, std::string)>;   // called on a reader thread

    ScoreService(ServiceOptions options, Metrics& metrics, ServerLog& log);  // opens the database; throws DatabaseError
    ~ScoreService();

    // False when too many posts are waiting (then `done` is not called).
    bool submit(ScoreRow row, PostDone done);
    // The ready answer: the table's text and where each row ends.
    struct Table {
        std::string body;
        std::vector<size_t> ends;  // ends[i]: length of the first i + 1 rows
        std::string_view rows(int limit) const;
    };
    // A number that changes whenever the ready answer does, so a network thread
    // can keep a copy of its own and look only at this (no shared lock per
    // fetch). 0: this server keeps no ready answer (a shared database).
    uint64_t tableVersion() const { return tableVersion_.load(std::memory_order_acquire); }
    std::shared_ptr<const Table> table() const { return table_.load(std::memory_order_acquire); }
    // Reads the table (for a shared database); false when the queue is full.
    bool fetch(int limit, FetchDone done);
    bool healthy() const { return healthy_.load(std::memory_order_relaxed); }
    std::string describe() const { return describe_; }

    // Stops taking posts, stores those queued and ends the threads. With
    // `interruptAfter` passed, a database wait still running is cut short and
    // its posts fail (they were never answered "done").
    void stop();
    void interrupt();

private:
    struct Pending {
        ScoreRow row;
        PostDone done;
    };
    struct Reader {
        std::unique_ptr<ScoreDatabase> db;
        std::thread thread;
    };
    void writerLoop();
    void readerLoop(ScoreDatabase& db);
    void refresh();

    ServiceOptions options_;
    Metrics& metrics_;
    ServerLog& log_;
    std::unique_ptr<ScoreDatabase> writerDb_;
    std::string describe_;
    bool shared_ = false;

    std::mutex mutex_;
    std::condition_variable wake_, readerWake_;
    std::deque<Pending> posts_;
    std::deque<std::pair<int, FetchDone>> fetches_;
    bool stopping_ = false;
    std::atomic<bool> healthy_{true};
    std::thread writer_;
    std::vector<Reader> readers_;

    std::atomic<std::shared_ptr<const Table>> table_;
    std::atomic<uint64_t> tableVersion_{0};
    // The lowest score in the ready answer and its number of rows: a stored
    // post below it, in a full table, changes nothing there.
    int32_t tableFloor_ = 0;
    size_t tableRows_ = 0;
    bool tableStale_ = false;  // a read of the table failed: read it again
    uint64_t otherVersion_ = 0;
};

}  // namespace dw::scoreserver
