#pragma once
// Access and error log lines. Access lines are buffered and written by a
// background thread (a busy server must not wait on its log); each network
// thread writes into a channel of its own, so threads never queue for one lock.
// Error lines go to standard error at once. No line ever holds the secret:
// requests are logged by path only, never by their query or body.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dw::scoreserver {

class ServerLog {
public:
    // The access lines of one thread. Its lock is shared only with the log's
    // own thread, which takes what has gathered every 100 ms.
    class Channel {
        friend class ServerLog;
        std::mutex mutex_;
        std::string pending_;
    };

    // accessTarget: "-" standard error, "off", or a file (appended), which
    // moves to FILE.1 once it holds maxBytes (0: no cap). Lines that cannot be
    // kept (the disk stalls) are counted in `dropped`.
    explicit ServerLog(std::string accessTarget, int64_t maxBytes = 0, std::atomic<uint64_t>* dropped = nullptr);
    ~ServerLog();
    bool accessEnabled() const { return accessTarget_ != "off"; }
    Channel& channel();  // a new channel, kept as long as the log
    void access(Channel& channel, std::string_view line);  // without the time stamp or line end
    void error(const std::string& line);
    void reopen();  // SIGHUP: the access file may have been rotated
    void flush();
    static std::string timestamp();  // UTC, ISO 8601 with milliseconds

private:
    void writerLoop();
    std::string collect();
    void write(const std::string& lines);
    std::string accessTarget_;
    int64_t maxBytes_ = 0, size_ = 0;
    std::atomic<uint64_t> ownDropped_{0};
    std::atomic<uint64_t>* dropped_ = &ownDropped_;
    std::mutex mutex_, writeMutex_;  // writeMutex_: file_ and size_, for flush() beside the writer
    std::condition_variable wake_;
    std::vector<std::unique_ptr<Channel>> channels_;
    bool stopping_ = false, reopen_ = false;
    FILE* file_ = nullptr;
    std::thread writer_;
};

}  // namespace dw::scoreserver
