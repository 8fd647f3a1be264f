#pragma once
// Access and error log lines. Access lines are buffered and written by a
// background thread (a busy server must not wait on its log); error lines go
// to standard error at once. No line ever holds the secret: requests are logged
// by path only, never by their query or body.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace dw::scoreserver {

class ServerLog {
public:
    // accessTarget: "-" standard error, "off", or a file (appended).
    explicit ServerLog(std::string accessTarget);
    ~ServerLog();
    bool accessEnabled() const { return accessTarget_ != "off"; }
    void access(std::string line);  // without the time stamp or line end
    void error(const std::string& line);
    void reopen();  // SIGHUP: the access file may have been rotated
    void flush();
    static std::string timestamp();  // UTC, ISO 8601 with milliseconds

private:
    void writerLoop();
    std::string accessTarget_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool stopping_ = false, reopen_ = false;
    FILE* file_ = nullptr;
    std::thread writer_;
};

}  // namespace dw::scoreserver
