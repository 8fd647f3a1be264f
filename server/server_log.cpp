#include "server/server_log.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace dw::scoreserver {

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
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

void ServerLog::access(std::string line) {
    if (!accessEnabled()) return;
    std::string stamped = timestamp();
    stamped += ' ';
    stamped += line;
    stamped += '\n';
    std::lock_guard lock(mutex_);
    // A log that cannot keep up loses lines rather than memory.
    if (pending_.size() < (8u << 20)) pending_ += stamped;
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

void ServerLog::flush() {
    std::string out;
    {
        std::lock_guard lock(mutex_);
        out.swap(pending_);
    }
    FILE* f = file_ ? file_ : stderr;
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
}

void ServerLog::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_ || reopen_; });
        std::string out;
        out.swap(pending_);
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
        if (stop && pending_.empty()) return;
    }
}

}  // namespace dw::scoreserver
