#pragma once
// Counters for GET /metrics, in the Prometheus text format. Updated from every
// network thread and the database thread; relaxed atomics, no locks.
#include <array>
#include <atomic>
#include <cstdint>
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

class Metrics {
public:
    void request(Endpoint e, int status, double seconds);
    void refuse(Refusal r) { refusals_[static_cast<size_t>(r)].fetch_add(1, std::memory_order_relaxed); }

    std::atomic<uint64_t> databaseErrors{0};
    std::atomic<uint64_t> postsStored{0}, postsDuplicate{0}, commits{0};
    std::atomic<uint64_t> connectionsAccepted{0};
    std::atomic<int64_t> connectionsOpen{0}, postsPending{0};
    std::atomic<uint64_t> certificateReloads{0}, certificateReloadFailures{0};

    uint64_t refusals(Refusal r) const { return refusals_[static_cast<size_t>(r)].load(std::memory_order_relaxed); }
    uint64_t requests(Endpoint e) const;
    std::string render() const;

    static constexpr std::array<double, 13> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,   5};
    static constexpr std::array<int, 14> kStatuses = {200, 204, 400, 403, 404, 405, 408, 413, 429, 431, 500, 503, 505, 0};

private:
    static constexpr size_t kEndpoints = static_cast<size_t>(Endpoint::count);
    struct PerEndpoint {
        std::array<std::atomic<uint64_t>, kStatuses.size()> byStatus{};
        std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // last: above every bucket
        std::atomic<uint64_t> microseconds{0};
    };
    std::array<PerEndpoint, kEndpoints> endpoints_{};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(Refusal::count)> refusals_{};
};

}  // namespace dw::scoreserver
