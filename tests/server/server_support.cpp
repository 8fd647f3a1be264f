#include "server_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "protocol/score_protocol.h"
#include "engine/services/web.h"

namespace fs = std::filesystem;

using namespace std::chrono_literals;

namespace svtest {

dw::scoreserver::ServerConfig plainConfig(const ScratchDir& d) {
    dw::scoreserver::ServerConfig c;
    c.tls = false;
    c.httpPort = 0;
    // The database lives in the scratch folder, so the ScratchDir must outlive any server using
    // this config.
    c.database = d.path("scores.sqlite");
    c.secretKey = kSecret;
    c.threads = 2;
    c.accessLog = "off";
    c.postRate = 0;
    c.drainTimeout = 1;
    return c;
}

Running::Running(const dw::scoreserver::ServerConfig& c) {
    server = std::make_unique<dw::scoreserver::ScoreServer>(c);
    server->start();
    // Read after start(), because a configured port of 0 is replaced by a real number only once
    // the server listens.
    port = c.tls ? server->tlsPort() : server->httpPort();
}

Running::~Running() {
    // server is a public member, so a test may have reset it before this runs.
    if (server) server->shutdown();
}

std::string postForm(const std::string& name, const std::string& score, const std::string& score2,
                     const std::string& secret) {
    // Hashes the raw values before form encoding, in the order the server joins them. Scores are
    // text so that a test can post malformed numbers with a matching hash, and a different secret
    // produces a wrong one.
    const std::string hash = dw::scoreproto::toLower(dw::scoreproto::CreateHash(name + score + score2 + secret));
    return dw::encodeForm({{"name", name}, {"score", score}, {"score2", score2}, {"hash", hash}});
}

std::string request(const std::string& method, const std::string& target, const std::string& body,
                    const std::vector<std::string>& headers, const std::string& version) {
    std::string r = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\n";
    for (const auto& h : headers) r += h + "\r\n";
    // A POST states its length even when the body is empty, so the server sees "Content-Length: 0"
    // rather than no length at all.
    if (!body.empty() || method == "POST") {
        r += "Content-Type: application/x-www-form-urlencoded\r\n";
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return r + "\r\n" + body;
}

// Returns complete answers only; an unfinished one at the end is left out. Callers can therefore
// run it again on a growing buffer.
std::vector<Reply> parseReplies(const std::string& raw) {
    std::vector<Reply> out;
    size_t at = 0;
    while (at < raw.size()) {
        const size_t end = raw.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        Reply r;
        const std::string head = raw.substr(at, end - at);
        size_t line = head.find("\r\n");
        const std::string status = head.substr(0, line);
        r.version = status.substr(0, status.find(' '));
        // For "HTTP/1.1 200 OK" this starts just after the first space, and atoi stops at the next
        // one, giving 200.
        r.status = std::atoi(status.c_str() + status.find(' ') + 1);
        // line stands on the CRLF before each header, so the header's text starts two characters
        // further on. The last header has no CRLF in head, which ends the loop.
        while (line != std::string::npos) {
            const size_t next = head.find("\r\n", line + 2);
            const std::string h = head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
            const size_t colon = h.find(':');
            if (colon != std::string::npos) {
                std::string name = h.substr(0, colon);
                // Header names ignore case, so they are stored in lower case for the lookup below.
                // The cast matters because tolower is undefined for negative char values.
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                r.headers[name] = h.substr(h.find_first_not_of(' ', colon + 1));
            }
            line = next;
        }
        // An answer without Content-Length is taken to have no body.
        const size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
        // The 4 is the blank line's "\r\n\r\n". With end at 60 and a length of 5, the buffer must
        // hold 69 bytes.
        if (raw.size() < end + 4 + length) break;  // not all here yet
        r.body = raw.substr(end + 4, length);
        at = end + 4 + length;
        out.push_back(std::move(r));
    }
    return out;
}

Conn::Conn(int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // Binding first fixes the source address the server sees; the local port stays 0, so the
    // system picks it. If either call fails, fd_ becomes -1 and ok() reports false.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Conn::~Conn() {
    if (fd_ >= 0) ::close(fd_);
}

bool Conn::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed peer into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string Conn::receive(double seconds) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!closed_) {
        // Worked out anew each round, so many small reads cannot stretch the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // Both end of stream (0) and an error such as a reset (-1) count as closed.
        if (n <= 0) {
            closed_ = true;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
        // Stop early once whole answers are in and nothing more is pending.
        pollfd more{fd_, POLLIN, 0};
        // Needs a whole answer and 5 ms of silence. A pending close also wakes poll, so the loop
        // goes round again and recv notices it.
        if (::poll(&more, 1, 5) <= 0 && !parseReplies(out).empty()) break;
    }
    return out;
}

std::string Conn::receiveUntilClosed(double seconds) {
    std::string out;
    // receive can return early after an answer, so it is called in slices of 0.1 seconds until the
    // close or the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!closed_ && std::chrono::steady_clock::now() < end) out += receive(0.1);
    return out;
}

bool Conn::closedByPeer(double seconds) {
    // Whatever arrives while waiting is thrown away, so read any answer you need first.
    receiveUntilClosed(seconds);
    return closed_;
}

std::string roundTrip(int port, const std::string& bytes, const std::string& from, double seconds) {
    Conn c(port, from);
    if (!c.ok()) return {};
    c.send(bytes);  // the server may refuse before the end: its answer still counts
    return c.receive(seconds);
}

Reply ask(int port, const std::string& bytes, const std::string& from) {
    auto replies = parseReplies(roundTrip(port, bytes, from));
    // A status of 0 means that no complete answer came back.
    return replies.empty() ? Reply{} : replies.front();
}

std::string fetchTable(int port, int limit) {
    return ask(port, request("POST", "/duskward/PHP/getHighscore.php", "limit=" + std::to_string(limit))).body;
}

WriteLock::WriteLock(const std::string& file) {
    sqlite3_open(file.c_str(), &db);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write.
    sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM scores WHERE id < 0;", nullptr, nullptr, nullptr);
}

void WriteLock::release() {
    if (!db) return;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Clearing the pointer lets a test release early; the destructor's second call then does
    // nothing.
    db = nullptr;
}

std::string slurp(const std::string& file) {
std::ifstream in(file);
std::stringstream s;
s << in.rdbuf();
return s.str();
}

ServerProcess::ServerProcess(const ScratchDir& d, std::vector<std::string> args, const std::string& secret,
                             const std::string& tag, int inheritFd)
    : out(d.path(tag + ".out")), err(d.path(tag + ".err")) {
    pid = fork();
    if (pid == 0) {
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        if (!secret.empty()) setenv("DUSKWARD_SCORE_SECRET_KEY", secret.c_str(), 1);
        else unsetenv("DUSKWARD_SCORE_SECRET_KEY");
        if (inheritFd >= 0) {
            dup2(inheritFd, 3);
            setenv("LISTEN_FDS", "1", 1);
            setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(DUSKWARD_SCORE_SERVER_BIN)};
        // A root session (CI's) serves as root only when told to.
        static std::string allowRoot = "--allow-root";
        if (geteuid() == 0 && std::find(args.begin(), args.end(), "--user") == args.end() &&
            std::find(args.begin(), args.end(), "--as-started") == args.end())
            argv.push_back(allowRoot.data());
        std::erase(args, "--as-started");
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

ServerProcess::~ServerProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool ServerProcess::ready() {
    const std::regex https("https://[^ ]*:([0-9]+)"), http("http://[^ ]*:([0-9]+)");
    for (int i = 0; i < 500; ++i) {
        const std::string text = slurp(out);
        if (text.find("serving on") != std::string::npos) {
            std::smatch m;
            if (std::regex_search(text, m, https)) tlsPort = std::stoi(m[1]);
            if (std::regex_search(text, m, http)) httpPort = std::stoi(m[1]);
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

int ServerProcess::wait(double seconds) {
    if (pid < 0) return exitCode;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

void ServerProcess::signal(int sig) const { kill(pid, sig); }


}  // namespace svtest
