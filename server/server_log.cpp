#include "server/server_log.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <utility>

namespace dw::scoreserver {

namespace {

// A channel that cannot be written out (a stalled disk) loses lines rather
// than memory.
constexpr size_t kMaxPending = 2u << 20;

// The time stamp's text up to the second changes once a second: a thread
// formats it once and adds the milliseconds to it.
void appendTimestamp(std::string& out) {
    using namespace std::chrono;
    thread_local int64_t second = -1;
    thread_local char prefix[64];
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t s = now / 1000;
    if (s != second) {
        const std::time_t t = static_cast<std::time_t>(s);
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02dT%02d:%02d:%02d.", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        second = s;
    }
    const int ms = static_cast<int>(now % 1000);
    out += prefix;
    out += static_cast<char>('0' + ms / 100);
    out += static_cast<char>('0' + ms / 10 % 10);
    out += static_cast<char>('0' + ms % 10);
    out += 'Z';
}

}  // namespace

ServerLog::ServerLog(std::string accessTarget, int64_t maxBytes, std::atomic<uint64_t>* dropped)
    : accessTarget_(std::move(accessTarget)), maxBytes_(maxBytes) {
    if (dropped) dropped_ = dropped;
    if (!accessEnabled()) return;
    if (accessTarget_ != "-") {
        file_ = std::fopen(accessTarget_.c_str(), "a");
        if (!file_) error("cannot open the access log " + accessTarget_ + "; writing it to standard error");
        else size_ = std::ftell(file_);
    }
    writer_ = std::thread([this] { writerLoop(); });
}

ServerLog::~ServerLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (file_) std::fclose(file_);
}

std::string ServerLog::timestamp() {
    std::string out;
    appendTimestamp(out);
    return out;
}

ServerLog::Channel& ServerLog::channel() {
    std::lock_guard lock(mutex_);
    channels_.push_back(std::make_unique<Channel>());
    return *channels_.back();
}

void ServerLog::access(Channel& c, std::string_view line) {
    if (!accessEnabled()) return;
    std::lock_guard lock(c.mutex_);
    if (c.pending_.size() >= kMaxPending) {
        dropped_->fetch_add(1, std::memory_order_relaxed);
        return;
    }
    appendTimestamp(c.pending_);
    c.pending_ += ' ';
    c.pending_ += line;
    c.pending_ += '\n';
}

void ServerLog::error(const std::string& line) {
    const std::string out = timestamp() + " error " + line + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void ServerLog::reopen() {
    std::lock_guard lock(mutex_);
    reopen_ = true;
    wake_.notify_all();
}

// Called with mutex_ held (channels_ does not change meanwhile). Every channel
// is held at once, so the lines taken are all those stamped before one moment,
// and they come out in the order of their time stamps (a fixed-width prefix).
std::string ServerLog::collect() {
    std::vector<std::unique_lock<std::mutex>> locks;
    locks.reserve(channels_.size());
    for (auto& c : channels_) locks.emplace_back(c->mutex_);
    std::vector<std::string_view> lines;
    size_t bytes = 0, withLines = 0;
    for (auto& c : channels_) {
        const std::string_view all = c->pending_;
        bytes += all.size();
        if (!all.empty()) ++withLines;
        for (size_t b = 0; b < all.size();) {
            const size_t e = all.find('\n', b);
            lines.push_back(all.substr(b, e - b + 1));
            b = e + 1;
        }
    }
    std::string out;
    out.reserve(bytes);
    if (withLines > 1) {
        constexpr size_t kStamp = 24;  // 2027-01-03T16:32:15.123Z
        std::stable_sort(lines.begin(), lines.end(),
                         [](std::string_view a, std::string_view b) { return a.substr(0, kStamp) < b.substr(0, kStamp); });
    }
    for (const auto l : lines) out += l;
    for (auto& c : channels_) c->pending_.clear();  // keeps its capacity for the next lines
    return out;
}

// To the file, which moves aside once it is full.
void ServerLog::write(const std::string& lines) {
    std::lock_guard lock(writeMutex_);
    FILE* f = file_ ? file_ : stderr;
    if (!lines.empty()) std::fwrite(lines.data(), 1, lines.size(), f);
    std::fflush(f);
    if (!file_ || maxBytes_ <= 0) return;
    size_ += static_cast<int64_t>(lines.size());
    if (size_ < maxBytes_) return;
    const std::string old = accessTarget_ + ".1";
    if (std::rename(accessTarget_.c_str(), old.c_str()) != 0) return;  // try again after the next lines
    file_ = std::freopen(accessTarget_.c_str(), "a", file_);
    size_ = 0;
    if (!file_) error("cannot open the access log " + accessTarget_ + " again; writing it to standard error");
}

void ServerLog::flush() {
    std::string out;
    {
        std::lock_guard lock(mutex_);
        out = collect();
    }
    write(out);
}

void ServerLog::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_ || reopen_; });
        std::string out = collect();
        const bool reopen = std::exchange(reopen_, false);
        const bool stop = stopping_;
        lock.unlock();
        write(out);
        if (reopen) {
            std::lock_guard wl(writeMutex_);
            if (file_) {
                file_ = std::freopen(accessTarget_.c_str(), "a", file_);  // null: standard error from now on
                size_ = file_ ? std::ftell(file_) : 0;
            }
        }
        lock.lock();
        if (stop && out.empty()) return;  // stopping: once nothing more has gathered
    }
}

}  // namespace dw::scoreserver
