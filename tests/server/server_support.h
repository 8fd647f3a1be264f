#pragma once
// Helpers for the score server's tests: a scratch folder with a certificate, a
// server on free loopback ports, and a raw HTTP client that sends exact bytes.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "server/config.h"
#include "server/score_server.h"
#include "tests/support/certificates.h"

struct sqlite3;

namespace svtest {

inline constexpr const char* kSecret = "246813";

struct ScratchDir : dwtest::TempDir {
    ScratchDir() : TempDir("dw-server-test") {}
    const std::filesystem::path& dir = TempDir::path();
    using TempDir::path;
    std::string path(const std::string& name) const { return file(name); }
    // A self-signed EC certificate for 127.0.0.1 and localhost.
    bool makeCertificate(const std::string& cert, const std::string& key) const {
        return dwtest::makeCertificate(cert, key);
    }
};

// Plain HTTP on a free port, no TLS, no access log, quick deadlines.
dw::scoreserver::ServerConfig plainConfig(const ScratchDir& d);

struct Running {
    std::unique_ptr<dw::scoreserver::ScoreServer> server;
    int port = -1;
    explicit Running(const dw::scoreserver::ServerConfig& c);
    ~Running();
};

std::string postForm(const std::string& name, const std::string& score, const std::string& score2,
                     const std::string& secret = kSecret);
std::string request(const std::string& method, const std::string& target, const std::string& body,
                    const std::vector<std::string>& headers = {}, const std::string& version = "HTTP/1.1");

struct Reply {
    std::string version;
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};
// Splits a byte stream into the answers it holds.
std::vector<Reply> parseReplies(const std::string& raw);

// One TCP connection from a chosen loopback address.
class Conn {
public:
    explicit Conn(int port, const std::string& from = "127.0.0.1");
    ~Conn();
    bool ok() const { return fd_ >= 0; }
    bool send(const std::string& bytes);          // false once the peer has closed
    std::string receive(double seconds);          // what arrives within that time (stops at close)
    std::string receiveUntilClosed(double seconds);
    bool closedByPeer(double seconds);            // waits for EOF or reset
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool closed_ = false;
};

// One request on a new connection; the raw answer.
std::string roundTrip(int port, const std::string& bytes, const std::string& from = "127.0.0.1", double seconds = 3);
Reply ask(int port, const std::string& bytes, const std::string& from = "127.0.0.1");
std::string fetchTable(int port, int limit = 100);

// Holds SQLite's write lock from a connection of its own, as the moderation
// command or a backup would.
struct WriteLock {
    sqlite3* db = nullptr;
    explicit WriteLock(const std::string& file);
    void release();
    ~WriteLock() { release(); }
};

std::string slurp(const std::string& file);

// The server binary as its own process, its output in files. A root session
// (CI's) adds --allow-root unless the arguments hold --user or --as-started.
// `inheritFd`: a listening socket handed over as systemd's socket activation does.
struct ServerProcess {
    pid_t pid = -1;
    std::string out, err;
    int tlsPort = -1, httpPort = -1;
    int exitCode = -1;

    ServerProcess(const ScratchDir& d, std::vector<std::string> args, const std::string& secret = kSecret,
                  const std::string& tag = "a", int inheritFd = -1);
    ~ServerProcess();
    bool ready();               // waits for the start-up line; false if the process ended first
    int wait(double seconds);   // the exit code, or -1 if it is still running after `seconds`
    void signal(int sig) const;
};

}  // namespace svtest
