/*
 * Limits posts and connections by client address, with addressKey turning address text into the
 * map key. RateLimiter spreads keys over shards with a mutex each and refills a bucket when its
 * address next asks, so no timer is needed. ConnectionCounter keeps its counts under one mutex and
 * needs one release, with the same key, for each acquire that returned ok.
 */
#include "server/rate_limiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <functional>

namespace dw::scoreserver {

AddressKey addressKey(const std::string& text) {
    in_addr a4{};
    if (inet_pton(AF_INET, text.c_str(), &a4) == 1) return AddressKey(reinterpret_cast<const char*>(&a4), 4);
    in6_addr a6{};
    if (inet_pton(AF_INET6, text.c_str(), &a6) != 1) return {};
    if (IN6_IS_ADDR_V4MAPPED(&a6)) return AddressKey(reinterpret_cast<const char*>(&a6) + 12, 4);
    return AddressKey(reinterpret_cast<const char*>(&a6), 8);
}

// The burst is at least 1, since a smaller bucket could never hold a whole token. 100000 addresses
// make 6250 per shard.
RateLimiter::RateLimiter(double rate, double burst, size_t maxAddresses)
    : rate_(rate), burst_(std::max(1.0, burst)), maxPerShard_(std::max<size_t>(16, maxAddresses / 16)) {}

bool RateLimiter::allow(const AddressKey& key, Clock::time_point now, double* retryAfter) {
    if (rate_ <= 0) return true;
    auto& s = shards_[std::hash<AddressKey>{}(key) % shards_.size()];
    std::lock_guard lock(s.mutex);
    auto it = s.buckets.find(key);
    if (it == s.buckets.end()) {
        if (s.buckets.size() >= maxPerShard_) evict(s, now);
        it = s.buckets.emplace(key, Bucket{burst_, now}).first;
    }
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    // With rate 2 and burst 5, a bucket at 0.1 tokens holds 0.6 after 0.25 s: refused, with
    // retryAfter (1 - 0.6) / 2 = 0.2 s. A `now` earlier than `last` adds nothing.
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, elapsed) * rate_);
    b.last = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    if (retryAfter) *retryAfter = (1.0 - b.tokens) / rate_;
    return false;
}

// The caller must hold s.mutex.
void RateLimiter::evict(Shard& s, Clock::time_point now) {
    // Buckets that would be full again carry no information: drop them first.
    const double refill = burst_ / rate_;
    std::erase_if(s.buckets, [&](const auto& kv) {
        return std::chrono::duration<double>(now - kv.second.last).count() >= refill;
    });
    // Still full: forget the oldest half (an address forgotten gets a fresh bucket).
    if (s.buckets.size() >= maxPerShard_) {
        std::vector<Clock::time_point> times;
        times.reserve(s.buckets.size());
        for (const auto& kv : s.buckets) times.push_back(kv.second.last);
        std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
        const auto cut = times[times.size() / 2];
        // `<=` also drops ties with the median, so room is made even when all times are equal.
        std::erase_if(s.buckets, [&](const auto& kv) { return kv.second.last <= cut; });
    }
}

ConnectionCounter::Admit ConnectionCounter::acquire(const AddressKey& key, bool perAddress) {
    std::lock_guard lock(mutex_);
    if (total_ >= maxTotal_) return Admit::total;
    // Looked up after the total check, so a refusal there adds no map entry. With perAddress false
    // the limit is skipped but the count still rises, and release() relies on finding it.
    int& n = perAddress_[key];
    if (perAddress && n >= maxPerAddress_) return Admit::address;
    ++n;
    ++total_;
    return Admit::ok;
}

void ConnectionCounter::release(const AddressKey& key) {
    std::lock_guard lock(mutex_);
    auto it = perAddress_.find(key);
    if (it == perAddress_.end()) return;
    --total_;
    // Erased at zero, so addresses with no open connection do not pile up.
    if (--it->second <= 0) perAddress_.erase(it);
}

int ConnectionCounter::open() const {
    std::lock_guard lock(mutex_);
    return total_;
}

}  // namespace dw::scoreserver
