#pragma once
// Counters for GET /metrics, in the Prometheus text format. Updated from every
// network thread and the database thread; relaxed atomics, no locks.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace dw::scoreserver {

enum class Endpoint { post, fetch, health, metrics, preflight, other, count };

// Why a request or connection was refused; one counter each.
enum class Refusal {
    badHash, badScore, rateLimited, banned, queueFull, notStored, bodyTooLarge, headersTooLarge, tooManyHeaders,
    badRequest, requestTimeout, handshakeFailed, connectionLimit, addressLimit, notFound, methodNotAllowed,
    originNotAllowed, forbidden, count
};
const char* refusalName(Refusal r);

// Durations in seconds counted into fixed buckets (at most 15 bounds).
class Histogram {
public:
    explicit Histogram(std::span<const double> bounds) : bounds_(bounds) {}
    void add(double seconds);
    // Prometheus `name_bucket`, `name_sum` and `name_count` lines; `labels` as
    // `a="b"` or empty.
    void render(std::string& out, const char* name, const char* labels) const;

private:
    std::span<const double> bounds_;
    std::array<std::atomic<uint64_t>, 16> buckets_{};  // bounds_.size(): above every bound
    std::atomic<uint64_t> microseconds_{0};
};

class Metrics {
public:
    void request(Endpoint e, int status, double seconds);
    void refuse(Refusal r) { refusals_[static_cast<size_t>(r)].fetch_add(1, std::memory_order_relaxed); }

    std::atomic<uint64_t> databaseErrors{0};
    std::atomic<uint64_t> postsStored{0}, postsDuplicate{0}, commits{0};
    std::atomic<uint64_t> connectionsAccepted{0};
    std::atomic<int64_t> connectionsOpen{0}, postsPending{0};
    // Refused connections still reading their client's rest before closing.
    std::atomic<int64_t> connectionsLingering{0};
    std::atomic<uint64_t> certificateReloads{0}, certificateReloadFailures{0};
    std::atomic<uint64_t> logLinesDropped{0};
    std::atomic<uint64_t> handshakesFull{0}, handshakesResumed{0};
    // The resident memory once listening, before any connection: what is above
    // it, shared by the connections open, is the per-connection figure.
    std::atomic<int64_t> baseResidentBytes{0};
    static int64_t residentBytes();  // of this process, now
    // One group of posts stored: its statements, the log write and the flush.
    Histogram commitDuration{kCommitBuckets};
    // Copies of the write-ahead log into the database file: beside the writer,
    // or by the writer itself (which holds the next group back meanwhile).
    Histogram backgroundCheckpoints{kCommitBuckets}, writerCheckpoints{kCommitBuckets};

    uint64_t refusals(Refusal r) const { return refusals_[static_cast<size_t>(r)].load(std::memory_order_relaxed); }
    uint64_t requests(Endpoint e) const;
    std::string render() const;

    static constexpr std::array<double, 13> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,   5};
    static constexpr std::array<double, 15> kCommitBuckets = {0.0005, 0.001, 0.0015, 0.002, 0.003, 0.004, 0.005, 0.0075,
                                                              0.01,   0.015, 0.02,   0.03,  0.05,  0.1,   0.5};
    static constexpr std::array<int, 15> kStatuses = {200, 204, 400, 403, 404, 405, 408, 413, 429, 431, 500, 501, 503, 505, 0};

private:
    static constexpr size_t kEndpoints = static_cast<size_t>(Endpoint::count);
    struct PerEndpoint {
        std::array<std::atomic<uint64_t>, kStatuses.size()> byStatus{};
        Histogram latency{kBuckets};
    };
    std::array<PerEndpoint, kEndpoints> endpoints_{};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(Refusal::count)> refusals_{};
};

}  // namespace dw::scoreserver
