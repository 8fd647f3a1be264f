#include "server/server_log.h"

#include <chrono>
#include <ctime>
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

ServerLog::ServerLog(std::string accessTarget) : accessTarget_(std::move(accessTarget)) {
    if (!accessEnabled()) return;
    if (accessTarget_ != "-") {
        file_ = std::fopen(accessTarget_.c_str(), "a");
        if (!file_) error("cannot open the access log " + accessTarget_ + "; writing it to standard error");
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
    if (c.pending_.size() >= kMaxPending) return;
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

// Called with mutex_ held (channels_ does not change meanwhile).
std::string ServerLog::collect() {
    std::string out;
    for (auto& c : channels_) {
        std::lock_guard lock(c->mutex_);
        out += c->pending_;
        c->pending_.clear();  // keeps its capacity for the next lines
    }
    return out;
}

void ServerLog::flush() {
    std::string out;
    {
        std::lock_guard lock(mutex_);
        out = collect();
    }
    FILE* f = file_ ? file_ : stderr;
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
}

void ServerLog::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_ || reopen_; });
        std::string out = collect();
        const bool reopen = std::exchange(reopen_, false);
        const bool stop = stopping_;
        lock.unlock();
        FILE* f = file_ ? file_ : stderr;
        if (!out.empty()) std::fwrite(out.data(), 1, out.size(), f);
        std::fflush(f);
        if (reopen && file_) {
            file_ = std::freopen(accessTarget_.c_str(), "a", file_);  // null: standard error from now on
        }
        lock.lock();
        if (stop && out.empty()) return;  // stopping: once nothing more has gathered
    }
}

}  // namespace dw::scoreserver
