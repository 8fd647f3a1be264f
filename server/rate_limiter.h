#pragma once
// Per-address limits, shared by every network thread.
//   RateLimiter: a token bucket per address for posts.
//   ConnectionCounter: open connections, in all and per address.
// An address key is the IPv4 address, or the /64 prefix of an IPv6 address
// (one host usually holds a whole /64).
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace dw::scoreserver {

using AddressKey = std::string;  // 4 or 8 raw bytes
// "203.0.113.7", "2001:db8::1", "::ffff:1.2.3.4" -> key; "" when not an address.
AddressKey addressKey(const std::string& text);

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // rate: tokens per second (0: no limit); burst: bucket size.
    RateLimiter(double rate, double burst, size_t maxAddresses = 100000);
    // Takes one token; false when the bucket is empty. `retryAfter`: seconds
    // until the next token.
    bool allow(const AddressKey& key, Clock::time_point now, double* retryAfter = nullptr);

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<AddressKey, Bucket> buckets;
    };
    void evict(Shard& s, Clock::time_point now);
    double rate_, burst_;
    size_t maxPerShard_;
    std::array<Shard, 16> shards_;
};

class ConnectionCounter {
public:
    ConnectionCounter(int maxTotal, int maxPerAddress) : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress) {}
    enum class Admit { ok, total, address };
    // perAddress false: counted in the total only (a trusted proxy's connections).
    Admit acquire(const AddressKey& key, bool perAddress = true);
    void release(const AddressKey& key);
    int open() const;

private:
    mutable std::mutex mutex_;
    int maxTotal_, maxPerAddress_;
    int total_ = 0;
    std::unordered_map<AddressKey, int> perAddress_;
};

}  // namespace dw::scoreserver
