/*
 * Hands posts and table reads from the calling threads to database threads and brings results back
 * through callbacks. One mutex guards both queues and the stop flag; database work and callbacks
 * run outside it, so a slow commit doesn't block submit() or fetch(). The constructor settles the
 * mode: a shared database gets reader threads that serve fetch(), any other gets a ready table
 * that the writer thread rebuilds and publishes through atomics. After construction the
 * bookkeeping for that table belongs to the writer thread alone, so it needs no lock. stop() lets
 * both kinds of thread empty their queues before joining them.
 */
#include "server/score_service.h"

#include <chrono>
#include <limits>

namespace dw::scoreserver {

namespace {
constexpr size_t kMaxBatch = 4096;
// Longest sleep of an idle writer, and so roughly how late it can notice rows written through
// another connection.
constexpr auto kPollInterval = std::chrono::milliseconds(200);

int64_t unixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

ScoreService::ScoreService(ServiceOptions options, Metrics& metrics, ServerLog& log)
    : options_(std::move(options)), metrics_(metrics), log_(log) {
    DatabaseOptions writerOptions = options_.db;
    writerOptions.checkpointInBackground = true;
    // The callback captures the metrics object rather than this service, so that object has to
    // outlive the writer's database.
    writerOptions.onCheckpoint = [&m = metrics_](bool inlined, double seconds) {
        (inlined ? m.writerCheckpoints : m.backgroundCheckpoints).add(seconds);
    };
    writerDb_ = openScoreDatabase(options_.database, writerOptions);
    describe_ = writerDb_->describe();
    shared_ = writerDb_->shared();
    if (shared_) {
        for (int i = 0; i < options_.readers; ++i) readers_.push_back({openScoreDatabase(options_.database, options_.db), {}});
        // Threads start only once every reader is open: if an open throws, no running thread is
        // left in the vector to be destroyed unjoined.
        for (auto& r : readers_) r.thread = std::thread([this, db = r.db.get()] { readerLoop(*db); });
    } else {
        // Read before the table, so a foreign write that lands between the two calls shows up as a
        // changed number in the writer's next round. The other order could miss it.
        otherVersion_ = writerDb_->otherWriters();
        refresh();
    }
    writer_ = std::thread([this] { writerLoop(); });
}

ScoreService::~ScoreService() { stop(); }

bool ScoreService::submit(ScoreRow row, PostDone done) {
    {
        std::lock_guard lock(mutex_);
        // Tested under the same lock as the push, so no post can slip into the queue after the
        // writer has seen it empty and ended.
        if (stopping_ || posts_.size() >= static_cast<size_t>(options_.maxPending)) return false;
        posts_.push_back({std::move(row), std::move(done)});
    }
    metrics_.postsPending.fetch_add(1, std::memory_order_relaxed);
    wake_.notify_one();
    return true;
}

std::string_view ScoreService::Table::rows(int limit) const {
    // With three rows, a limit of 10 gives n = 3 and the whole body; zero or a negative limit
    // gives an empty view. The view points into this table, so the caller must hold the table
    // while using it.
    const size_t n = std::min(static_cast<size_t>(std::max(limit, 0)), ends.size());
    return std::string_view(body).substr(0, n ? ends[n - 1] : 0);
}

bool ScoreService::fetch(int limit, FetchDone done) {
    {
        std::lock_guard lock(mutex_);
        // Without a shared database there are no readers, so this refuses at once and callers use
        // table() instead.
        if (stopping_ || readers_.empty() || fetches_.size() >= static_cast<size_t>(options_.maxPending)) return false;
        fetches_.emplace_back(limit, std::move(done));
    }
    readerWake_.notify_one();
    return true;
}

void ScoreService::refresh() {
    auto t = std::make_shared<Table>();
    const auto rows = writerDb_->top(kMaxLimit);
    for (const auto& r : rows) {
        t->body += tableBody(std::span(&r, 1));
        // Rows of 10 and 12 bytes give ends of 10 and 22, which lets rows() cut the text without
        // scanning it.
        t->ends.push_back(t->body.size());
    }
    tableRows_ = rows.size();
    tableFloor_ = rows.empty() ? 0 : rows.back().score;
    table_.store(std::move(t), std::memory_order_release);
    // Raised after the table is stored: a thread that sees the new number is sure to load a table
    // at least that new.
    tableVersion_.fetch_add(1, std::memory_order_release);
}

void ScoreService::writerLoop() {
    std::vector<Pending> batch;
    std::vector<ScoreRow> rows;
    std::vector<PostOutcome> outcomes;
    for (;;) {
        {
            // No waiting for more posts to gather: those that come while this
            // group is stored form the next one.
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kPollInterval, [&] { return stopping_ || !posts_.empty(); });
            // A stop with posts still queued carries on, so 5000 waiting posts are stored as 4096
            // and then 904 before the thread ends.
            if (posts_.empty() && stopping_) return;
            const size_t n = std::min(posts_.size(), kMaxBatch);
            batch.clear();
            for (size_t i = 0; i < n; ++i) {
                batch.push_back(std::move(posts_.front()));
                posts_.pop_front();
            }
        }
        bool changed = false;
        if (!batch.empty()) {
            metrics_.postsPending.fetch_sub(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
            const int64_t now = unixNow();
            rows.clear();
            for (auto& p : batch) {
                p.row.created = now;
                rows.push_back(std::move(p.row));
            }
            // With a window of 10 and now = 1000 this is 990. A window of zero or less gives the
            // largest value, which no creation time reaches.
            const int64_t since = options_.duplicateWindow > 0
                                      ? now - static_cast<int64_t>(options_.duplicateWindow)
                                      : std::numeric_limits<int64_t>::max();
            try {
                const auto began = std::chrono::steady_clock::now();
                writerDb_->storeBatch(rows, since, outcomes);
                metrics_.commitDuration.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
                metrics_.commits.fetch_add(1, std::memory_order_relaxed);
                healthy_ = true;
            } catch (const std::exception& e) {
                // Replaces whatever the failed call left behind, so there is exactly one outcome
                // for each post when the answers go out.
                outcomes.assign(batch.size(), PostOutcome::failed);
                metrics_.databaseErrors.fetch_add(1, std::memory_order_relaxed);
                healthy_ = false;
                log_.error(std::string("storing ") + std::to_string(batch.size()) + " posts failed: " + e.what());
            }
            for (size_t i = 0; i < outcomes.size(); ++i) {
                const auto o = outcomes[i];
                if (o == PostOutcome::stored) {
                    metrics_.postsStored.fetch_add(1, std::memory_order_relaxed);
                    // Equal scores place the later post first, so a post equal
                    // to the lowest shown enters the table.
                    if (tableRows_ < static_cast<size_t>(kMaxLimit) || rows[i].score >= tableFloor_) changed = true;
                } else if (o == PostOutcome::duplicate) {
                    metrics_.postsDuplicate.fetch_add(1, std::memory_order_relaxed);
                }
            }
        }
        if (!shared_) {
            try {
                // The moderation command writes through its own connection.
                const uint64_t v = writerDb_->otherWriters();
                if (v != otherVersion_) changed = true;
                otherVersion_ = v;
                if (changed || tableStale_) {
                    // The foreign version is already recorded by now, so if refresh() throws, only
                    // this flag makes the next round try again.
                    tableStale_ = true;  // until it has been read
                    refresh();
                    tableStale_ = false;
                }
            } catch (const std::exception& e) {
                metrics_.databaseErrors.fetch_add(1, std::memory_order_relaxed);
                log_.error(std::string("reading the table failed: ") + e.what());
            }
        }
        // Answers go out only now: the rows are durable and the table shows them.
        for (size_t i = 0; i < batch.size(); ++i) batch[i].done(outcomes[i]);
        if (!batch.empty() && options_.answered) options_.answered();
        batch.clear();
    }
}

void ScoreService::readerLoop(ScoreDatabase& db) {
    for (;;) {
        std::pair<int, FetchDone> job;
        {
            std::unique_lock lock(mutex_);
            readerWake_.wait(lock, [&] { return stopping_ || !fetches_.empty(); });
            // Waking with an empty queue means stopping; fetches still queued are answered first.
            if (fetches_.empty()) return;
            job = std::move(fetches_.front());
            fetches_.pop_front();
        }
        try {
            const auto rows = db.top(job.first);
            healthy_ = true;
            job.second(true, tableBody(rows));
        } catch (const std::exception& e) {
            metrics_.databaseErrors.fetch_add(1, std::memory_order_relaxed);
            healthy_ = false;
            log_.error(std::string("reading the table failed: ") + e.what());
            job.second(false, {});
        }
    }
}

void ScoreService::stop() {
    {
        // Setting the flag under the mutex keeps a reader from missing the wake-up between its
        // test and its sleep, which has no timeout. The joinable() checks let the destructor call
        // this again after an explicit stop.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    readerWake_.notify_all();
    if (writer_.joinable()) writer_.join();
    for (auto& r : readers_)
        if (r.thread.joinable()) r.thread.join();
}

// Takes no lock and leaves the stop flag alone, so it can run while another thread waits in
// stop(). The reader list doesn't change after construction.
void ScoreService::interrupt() {
    writerDb_->interrupt();
    for (auto& r : readers_) r.db->interrupt();
}

}  // namespace dw::scoreserver
