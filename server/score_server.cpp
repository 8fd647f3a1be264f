#include "server/score_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <malloc.h>
#include <sched.h>
#include <openssl/core_names.h>
#include <openssl/rand.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_set>

#include "server/rate_limiter.h"
#include "server/score_rules.h"
#include "server/score_service.h"
#include "server/server_log.h"
#include "server/tls_stream.h"

namespace dw::scoreserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
// A connection's socket and stream are tied to the io_context of their thread
// by type, not through a type-erased executor that every operation copies.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using TcpStream = beast::basic_stream<tcp, Executor>;

namespace {

std::chrono::steady_clock::duration span(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A deadline spread over 80-100 % of its length: thousands of connections
// opened together (a flood) then end at different moments, and their
// reconnections do not arrive as one wave of handshakes.
std::chrono::steady_clock::duration spread(double seconds) {
    thread_local std::minstd_rand random{std::random_device{}()};
    return span(seconds * (0.8 + 0.2 * std::uniform_real_distribution<double>(0, 1)(random)));
}

// What a handler needs of a request; the parser keeps nothing else, so a
// request of many headers costs no memory beyond the header limit.
struct Request {
    http::verb method = http::verb::unknown;
    std::string methodText, target;
    int version = 11;
    bool keepAlive = false;
    bool expectContinue = false;
    std::string origin, forwardedFor, requestMethod;
    std::string body;
    // For the next request on the connection; the texts keep their memory.
    void reset() {
        method = http::verb::unknown;
        version = 11;
        keepAlive = expectContinue = false;
        for (auto* t : {&methodText, &target, &origin, &forwardedFor, &requestMethod, &body}) t->clear();
    }
};

class RequestParser final : public http::basic_parser<true> {
public:
    RequestParser(Request& r, int maxHeaders) : r_(r), maxHeaders_(maxHeaders) {}
    bool tooManyHeaders = false;

private:
    void on_request_impl(http::verb method, beast::string_view methodText, beast::string_view target, int version,
                         beast::error_code&) override {
        r_.method = method;
        r_.methodText.assign(methodText.data(), methodText.size());
        r_.target.assign(target.data(), target.size());
        r_.version = version;
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
    void on_field_impl(http::field name, beast::string_view nameText, beast::string_view value,
                       beast::error_code& ec) override {
        if (++fields_ > maxHeaders_) {
            tooManyHeaders = true;
            ec = http::error::header_limit;
            return;
        }
        switch (name) {
            case http::field::origin: r_.origin.assign(value.data(), value.size()); break;
            case http::field::access_control_request_method: r_.requestMethod.assign(value.data(), value.size()); break;
            case http::field::expect: r_.expectContinue = beast::iequals(value, "100-continue"); break;
            default:
                if (beast::iequals(nameText, "x-forwarded-for")) {
                    // Several proxies may each add a field; the last one counts.
                    if (!r_.forwardedFor.empty()) r_.forwardedFor += ',';
                    r_.forwardedFor.append(value.data(), value.size());
                }
        }
    }
    void on_header_impl(beast::error_code&) override { r_.keepAlive = keep_alive(); }
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code&) override {
        if (length) r_.body.reserve(static_cast<size_t>(*length));
    }
    std::size_t on_body_impl(beast::string_view s, beast::error_code&) override {
        r_.body.append(s.data(), s.size());
        return s.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view s, beast::error_code&) override {
        r_.body.append(s.data(), s.size());
        return s.size();
    }
    void on_finish_impl(beast::error_code&) override {}

    Request& r_;
    int maxHeaders_;
    int fields_ = 0;
};

// Where the header ends (just past its blank line), or npos while it is still
// coming. A bare LF ends lines too here, so that such a header is refused
// rather than waited for.
size_t headerEnd(std::string_view s) {
    for (size_t i = s.find('\n'); i != std::string_view::npos; i = s.find('\n', i + 1)) {
        if (i + 1 < s.size() && s[i + 1] == '\n') return i + 2;
        if (i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') return i + 3;
    }
    return std::string_view::npos;
}

// What the header parser lets through but a strict server refuses: a bare LF,
// a folded field, a missing or doubled Host (HTTP/1.1), a Content-Length that
// is not one plain number, a transfer coding other than chunked alone (501).
// 0 when the header is well formed.
int strictHeaderStatus(std::string_view head) {
    auto trimmed = [](std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
        return v;
    };
    int hosts = 0, lengths = 0;
    bool http11 = false, first = true;
    size_t begin = 0;
    while (begin < head.size()) {
        const size_t nl = head.find('\n', begin);
        if (nl == std::string_view::npos) break;
        if (nl == begin || head[nl - 1] != '\r') return 400;  // bare LF
        std::string_view line = head.substr(begin, nl - 1 - begin);
        begin = nl + 1;
        if (line.empty() && first) continue;  // empty lines before the request line are allowed
        if (line.empty()) break;
        if (first) {
            first = false;
            http11 = line.size() >= 8 && line.substr(line.size() - 8) == "HTTP/1.1";
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t') return 400;  // obs-fold
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return 400;
        const std::string_view name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
        if (beast::iequals(name, "host")) {
            ++hosts;
        } else if (beast::iequals(name, "content-length")) {
            ++lengths;
            if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return 400;
        } else if (beast::iequals(name, "transfer-encoding") && !beast::iequals(value, "chunked")) {
            return 501;
        }
    }
    if (hosts > 1 || (http11 && hosts == 0) || lengths > 1) return 400;
    return 0;
}

bool isLoopback(const net::ip::address& a) {
    if (a.is_v4()) return a.to_v4().to_bytes()[0] == 127;
    const auto v6 = a.to_v6();
    return v6.is_loopback() || (v6.is_v4_mapped() && v6.to_bytes()[12] == 127);
}

std::string lastForwarded(const std::string& header) {
    const size_t comma = header.rfind(',');
    std::string last = comma == std::string::npos ? header : header.substr(comma + 1);
    const size_t b = last.find_first_not_of(' ');
    const size_t e = last.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : last.substr(b, e - b + 1);
}

// For the access log: printable, short.
std::string printable(std::string_view s, size_t max = 200) {
    std::string out;
    for (char c : s.substr(0, max)) out += (c > 0x20 && c < 0x7F && c != '"') ? c : '?';
    if (s.size() > max) out += "...";
    return out;
}

// The cores this process may run on (taskset, cgroups' cpusets), not all the
// machine has: more network threads than that only take turns on them.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// One answer as HTTP/1.x bytes, appended to what the connection is about to
// write: the answers to pipelined requests leave together.
void appendAnswer(std::string& out, int version, int status, bool keepAlive,
                  const std::vector<std::pair<http::field, std::string>>& extra, std::string_view allow,
                  std::string_view body) {
    char number[24];
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out.append(number, std::to_chars(number, number + sizeof number, status).ptr);
    out += ' ';
    out += http::obsolete_reason(static_cast<http::status>(status));
    out += "\r\nContent-Type: text/plain; charset=utf-8\r\n";
    for (const auto& [name, value] : extra) {
        out += http::to_string(name);
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (status == 405) {
        out += "Allow: ";
        out += allow;
        out += "\r\n";
    }
    if (version == 10 && keepAlive) out += "Connection: keep-alive\r\n";
    if (version != 10 && !keepAlive) out += "Connection: close\r\n";
    out += "Content-Length: ";
    out.append(number, std::to_chars(number, number + sizeof number, body.size()).ptr);
    out += "\r\n\r\n";
    out += body;
}

// Session-ticket keys, shared by every certificate context of the process so
// that a certificate reload does not end resumption. A new key encrypts every
// hour; tickets under the two before it are still taken (and renewed).
class TicketKeys {
public:
    static constexpr auto kRotation = std::chrono::hours(1);
    static constexpr long kLifetimeSeconds = 3 * 3600;
    static TicketKeys& instance() {
        static TicketKeys keys;
        return keys;
    }
    // OpenSSL's ticket callback: 1 done, 2 done but renew the ticket, 0 not ours, -1 failure.
    static int callback(SSL*, unsigned char name[16], unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac,
                        int encrypt) {
        Key key;
        bool current = false;
        if (!instance().find(encrypt, name, key, current)) return encrypt ? -1 : 0;
        if (encrypt) {
            if (RAND_bytes(iv, 16) != 1) return -1;
            std::memcpy(name, key.name, 16);
        }
        OSSL_PARAM params[] = {OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key.hmac, sizeof key.hmac),
                               OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
                               OSSL_PARAM_construct_end()};
        if (EVP_MAC_CTX_set_params(mac, params) != 1) return -1;
        if (EVP_CipherInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.aes, iv, encrypt) != 1) return -1;
        return encrypt || current ? 1 : 2;
    }

private:
    struct Key {
        unsigned char name[16], aes[32], hmac[32];
        Clock::time_point made;
    };
    bool find(bool encrypt, const unsigned char* name, Key& out, bool& current) {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        if (keys_.empty() || now - keys_.front().made >= kRotation) {
            Key k{};
            if (RAND_bytes(k.name, 16) != 1 || RAND_bytes(k.aes, 32) != 1 || RAND_bytes(k.hmac, 32) != 1) return false;
            k.made = now;
            keys_.insert(keys_.begin(), k);
            if (keys_.size() > 3) keys_.pop_back();
        }
        if (encrypt) {
            out = keys_.front();
            current = true;
            return true;
        }
        for (size_t i = 0; i < keys_.size(); ++i)
            if (std::memcmp(keys_[i].name, name, 16) == 0) {
                out = keys_[i];
                current = i == 0;
                return true;
            }
        return false;
    }
    std::mutex mutex_;
    std::vector<Key> keys_;  // newest first
};

std::shared_ptr<ssl::context> loadTls(const ServerConfig& c) {
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_server);
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX* raw = ctx->native_handle();
    SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION);
    // Idle connections give their buffers back: thousands of them stay cheap.
    SSL_CTX_set_mode(raw, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_cipher_list(raw,
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
                            "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    // The server's choice, not the client's: a client that prefers a costly
    // curve is asked for X25519 or P-256 instead (one round trip, a fraction
    // of the CPU). Ciphers likewise.
    if (SSL_CTX_set1_groups_list(raw, "X25519:P-256") != 1) throw std::runtime_error("TLS: cannot set the key-exchange groups");
    SSL_CTX_set_options(raw, SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Resumption by ticket (TLS 1.3 and 1.2), keys rotated; no session cache.
    SSL_CTX_set_session_cache_mode(raw, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_timeout(raw, TicketKeys::kLifetimeSeconds);
    SSL_CTX_set_tlsext_ticket_key_evp_cb(raw, &TicketKeys::callback);
    static const unsigned char sid[] = "duskward-score";
    SSL_CTX_set_session_id_context(raw, sid, sizeof sid - 1);
    // The game opens a connection per request and resumes with a ticket. The
    // session sends it with its first answer (one write) instead of as a
    // write of its own when the handshake ends.
    SSL_CTX_set_num_tickets(raw, 0);
    beast::error_code ec;
    ctx->use_certificate_chain_file(c.cert, ec);
    if (ec) throw std::runtime_error("cannot load the certificate " + c.cert + ": " + ec.message());
    ctx->use_private_key_file(c.key, ssl::context::pem, ec);
    if (ec) throw std::runtime_error("cannot load the private key " + c.key + ": " + ec.message());
    if (SSL_CTX_check_private_key(raw) != 1)
        throw std::runtime_error("the private key " + c.key + " does not belong to the certificate " + c.cert);
    return ctx;
}

}  // namespace

class SessionBase;

// One network thread: its own io_context, and the sessions that live on it
// (touched only from that thread).
struct Worker {
    size_t index = 0;
    std::unordered_set<SessionBase*> sessions;  // outlives ctx: handlers it destroys end sessions
    net::io_context ctx{1};
    std::thread thread;
    ServerLog::Channel* log = nullptr;
    // This thread's own reference to the ready table, renewed when its version
    // changes: a fetch touches nothing that other threads write.
    std::shared_ptr<const ScoreService::Table> table;
    uint64_t tableVersion = 0;
    // Handshakes under way hold the most memory a connection ever holds (the
    // SSL object and its handshake buffers): past this many at once, a
    // connection whose hello is here waits its turn, holding only its hello.
    int handshakeLimit = 256, handshaking = 0;
    std::deque<std::shared_ptr<SessionBase>> waitingHandshake;  // destroyed first: its sessions need the rest
    void admitHandshakes();
};

struct ScoreServer::Impl {
    ServerConfig config;
    Metrics metrics;
    ServerLog log;
    std::unique_ptr<ScoreService> service;
    RateLimiter limiter;
    ConnectionCounter connections;
    std::atomic<std::shared_ptr<ssl::context>> tls;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::atomic<size_t> nextWorker{0};
    struct Listener {
        std::unique_ptr<tcp::acceptor> acceptor;
        bool tls;
        std::unique_ptr<net::steady_timer> retry;
    };
    std::vector<Listener> listeners;
    std::unique_ptr<net::steady_timer> trimTimer;
    int64_t trimHigh = 0;
    int tlsPort = -1, httpPort = -1;
    std::atomic<bool> draining{false}, noticing{false};
    std::atomic<int> sessions{0};
    bool started = false, stopped = false;

    explicit Impl(ServerConfig c)
        : config(std::move(c)),
          log(config.accessLog, config.accessLogMaxBytes, &metrics.logLinesDropped),
          limiter(config.postRate, config.postBurst),
          connections(config.maxConnections, config.maxConnectionsPerAddress) {}

    void accept(Listener& l);
    // After a flood of connections ends, hand the memory they held back to the
    // system (the allocator keeps freed memory otherwise).
    static constexpr size_t kTrimFreeBytes = 16u << 20;
    static constexpr int64_t kTrimSmallOpen = 1024;
    void trimLater() {
        trimTimer->expires_after(std::chrono::seconds(1));
        trimTimer->async_wait([this](beast::error_code ec) {
            if (ec) return;
            const int64_t open = metrics.connectionsOpen.load();
            trimHigh = std::max(trimHigh, open);
            // Only once a flood is over: trimming a large heap stalls every
            // thread's allocations for a moment.
            bool trim = trimHigh >= 512 && open < trimHigh / 4;
            // Or when a small heap is mostly free: connections that come and go
            // by the thousand a second (refused ones) leave holes the allocator
            // keeps otherwise.
            if (!trim && open < kTrimSmallOpen) {
                const auto m = mallinfo2();
                trim = m.fordblks > kTrimFreeBytes && m.fordblks > m.uordblks;
            }
            if (trim) {
                malloc_trim(0);
                trimHigh = open;
            }
            trimLater();
        });
    }
    // The answers of a group of posts reach each network thread in one hand-over
    // rather than one wake-up per post. Touched only by the writer thread.
    std::vector<std::vector<std::function<void()>>> handover;
    void handOver() {
        for (size_t i = 0; i < handover.size(); ++i) {
            if (handover[i].empty()) continue;
            net::post(workers[i]->ctx, [answers = std::move(handover[i])] {
                for (const auto& a : answers) a();
            });
            handover[i].clear();
        }
    }
    void onAccepted(Listener& l, Worker& w, Socket socket);
    // Answers through s.respond(), at once or once the database has answered.
    void handle(class SessionBase& s, Request& req);
};

// The parts of a session that do not depend on TLS or plain TCP.
class SessionBase {
public:
    SessionBase(ScoreServer::Impl& server, Worker& worker, AddressKey key, std::string peer, bool peerLoopback)
        : server_(server), worker_(worker), key_(std::move(key)), peer_(std::move(peer)), peerLoopback_(peerLoopback) {
        worker_.sessions.insert(this);
        server_.sessions.fetch_add(1);
        server_.metrics.connectionsOpen.fetch_add(1, std::memory_order_relaxed);
    }
    virtual ~SessionBase() {
        worker_.sessions.erase(this);
        server_.connections.release(key_);
        server_.metrics.connectionsOpen.fetch_sub(1, std::memory_order_relaxed);
        server_.sessions.fetch_sub(1);
    }
    // SIGTERM: a connection waiting for its next request ends now; one with a
    // request in flight ends after answering it.
    // Ends the session if it waits for its client; a connection that has not
    // sent its first request yet goes only on the final pass (its request may
    // be on its way: it was accepted just before the listener closed).
    virtual void drain(bool final) = 0;
    virtual void resumeHandshake() {}
    virtual void close() = 0;
    // Runs f on this session's thread (callable from any thread).
    virtual void post(std::function<void()> f) = 0;
    // The answer to the request being handled, on this session's thread.
    virtual void respond(int status, std::string_view body, Endpoint e, std::optional<Refusal> refusal) = 0;
    virtual std::shared_ptr<SessionBase> self() = 0;
    Worker& worker() { return worker_; }
    void addHeader(http::field f, std::string v) { extraHeaders_.emplace_back(f, std::move(v)); }
    void setAllow(std::string v) { allow_ = std::move(v); }

    const std::string& peer() const { return peer_; }
    bool peerLoopback() const { return peerLoopback_; }
    // The address posts are counted against: the proxy's client when trusted.
    std::string clientAddress(const Request& req) const {
        if (server_.config.trustProxy && peerLoopback_ && !req.forwardedFor.empty()) {
            std::string a = lastForwarded(req.forwardedFor);
            if (!addressKey(a).empty()) return a;
        }
        return peer_;
    }

protected:
    enum class State { handshake, idle, reading, handling, writing, closing };
    ScoreServer::Impl& server_;
    Worker& worker_;
    AddressKey key_;
    std::string peer_;
    bool peerLoopback_;
    State state_ = State::handshake;
    std::vector<std::pair<http::field, std::string>> extraHeaders_;
    std::string allow_ = "POST, OPTIONS";
};

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    // TLS sessions keep their certificate context alive for as long as they run.
    Session(ScoreServer::Impl& server, Worker& worker, Socket socket, AddressKey key, std::string peer,
            bool peerLoopback, std::shared_ptr<ssl::context> tls)
        : SessionBase(server, worker, std::move(key), std::move(peer), peerLoopback),
          tls_(std::move(tls)),
          stream_(makeStream(std::move(socket))),
          buffer_(static_cast<size_t>(server.config.maxHeaderBytes) + 16384) {}
    ~Session() override {
        if (lingering_) server_.metrics.connectionsLingering.fetch_sub(1, std::memory_order_relaxed);
    }

    void start() {
        if constexpr (kTls) {
            state_ = State::handshake;
            const auto limit = spread(server_.config.handshakeTimeout);
            handshakeDeadline_ = Clock::now() + limit;
            lowest().expires_after(limit);
            stream_.async_wait_hello([self = this->shared_from_this()](beast::error_code ec) {
                if (ec) return self->onHandshake(ec);
                if (self->worker_.handshaking < self->worker_.handshakeLimit) return self->beginHandshake();
                self->worker_.waitingHandshake.push_back(self);
            });
        } else {
            waitForRequest();
        }
    }
    void resumeHandshake() override {
        if (state_ == State::closing) return;
        if (Clock::now() >= handshakeDeadline_) {
            server_.metrics.refuse(Refusal::handshakeFailed);
            return close();
        }
        lowest().expires_at(handshakeDeadline_);
        beginHandshake();
    }

    void drain(bool final) override {
        if ((state_ == State::handshake || state_ == State::idle) && (final || served_ > 0)) close();
    }
    void close() override {
        state_ = State::closing;
        beast::error_code ec;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        lowest().close();
    }
    void post(std::function<void()> f) override { net::post(lowest().get_executor(), std::move(f)); }
    void respond(int status, std::string_view body, Endpoint e, std::optional<Refusal> refusal) override {
        answer(status, body, e, refusal, false);
    }
    std::shared_ptr<SessionBase> self() override { return this->shared_from_this(); }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, TcpStream>;
    // Answers to pipelined requests are gathered up to this size before they
    // are written.
    static constexpr size_t kGatherBytes = 32768;
    using Step = void (Session::*)();

    // An answer queued or being written, for the metrics and the access log
    // once it is out.
    struct Answered {
        Endpoint endpoint;
        int status;
        Clock::time_point started;
        const char* reason;
        std::string line;  // the access line up to its milliseconds; empty when not logging
    };

    Stream makeStream(Socket socket) {
        if constexpr (kTls) return Stream(std::move(socket), tls_->native_handle());
        else return Stream(std::move(socket));
    }
    TcpStream& lowest() { return beast::get_lowest_layer(stream_); }

    void beginHandshake() {
        ++worker_.handshaking;
        holdsHandshake_ = true;
        if constexpr (kTls)
            stream_.async_handshake([self = this->shared_from_this()](beast::error_code ec) { self->onHandshake(ec); });
    }

    void onHandshake(beast::error_code ec) {
        if (holdsHandshake_) {
            holdsHandshake_ = false;
            --worker_.handshaking;
            worker_.admitHandshakes();
        }
        if (ec) {
            if (ec != net::error::operation_aborted) server_.metrics.refuse(Refusal::handshakeFailed);
            return close();
        }
        if constexpr (kTls)
            (SSL_session_reused(stream_.native_handle()) ? server_.metrics.handshakesResumed : server_.metrics.handshakesFull)
                .fetch_add(1, std::memory_order_relaxed);
        // The client's last handshake record waits for an ACK, and a client
        // with Nagle on holds its request back until it comes: the session
        // ticket no longer carries it, so the ACK goes out at once.
        ackAtOnce();
        waitForRequest();
    }

    std::string_view buffered() const {
        const auto data = buffer_.data();
        return std::string_view(static_cast<const char*>(data.data()), data.size());
    }
    bool headerBuffered() const { return headerEnd(buffered()) != std::string_view::npos; }
    bool outputPending() const { return writing_ || !out_.empty(); }

    // Before each request: wait for its first byte (a new connection gets the
    // request deadline for that, a kept-alive one the idle timeout), then give
    // the whole request the request deadline. A connection in this wait holds
    // nothing of value and is the first to go when draining. Every step that
    // waits for the client first writes what is answered already.
    void waitForRequest() {
        if (server_.draining && served_ > 0) return shutdownConnection();
        if (buffer_.size() > 0) return readHeader();
        if (outputPending()) return flushThen(&Session::waitForRequest);
        releaseIdleMemory();
        state_ = State::idle;
        lowest().expires_after(spread(served_ == 0 ? server_.config.requestTimeout : server_.config.idleTimeout));
        if constexpr (kTls) {
            // No read buffer of our own while nothing comes.
            return stream_.async_wait_readable([self = this->shared_from_this()](beast::error_code ec) {
                if (ec) {
                    if (ec == beast::error::timeout && self->served_ == 0) self->server_.metrics.refuse(Refusal::requestTimeout);
                    return self->close();
                }
                self->readHeader();
            });
        }
        stream_.async_read_some(buffer_.prepare(2048), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
            self->buffer_.commit(n);
            if (ec) {
                if (ec == beast::error::timeout && self->served_ == 0) self->server_.metrics.refuse(Refusal::requestTimeout);
                return self->close();
            }
            self->readHeader();
        });
    }

    // Between requests a connection keeps nothing it can do without: its
    // buffers, the parser, texts grown by a large request.
    void releaseIdleMemory() {
        buffer_.shrink_to_fit();  // empty here: gives all of it back
        parser_.reset();
        constexpr size_t kKeep = 1024;
        for (auto* t : {&out_, &wire_, &req_.body, &req_.target})
            if (t->capacity() > kKeep) std::string().swap(*t);
        if (answered_.capacity() > 4) std::vector<Answered>().swap(answered_);
    }

    void readHeader() {
        if (server_.draining && served_ > 0) return shutdownConnection();
        const bool whole = headerBuffered();
        if (!whole && outputPending()) return flushThen(&Session::readHeader);
        state_ = State::reading;
        req_.reset();
        parser_.emplace(req_, server_.config.maxHeaders);
        parser_->header_limit(static_cast<std::uint32_t>(server_.config.maxHeaderBytes));
        parser_->body_limit(static_cast<std::uint64_t>(server_.config.maxBodyBytes));
        lowest().expires_after(span(server_.config.requestTimeout));
        if (!whole) ackAtOnce();
        gatherHeader();
    }

    // The whole header is read before it is parsed, so that it can be checked
    // as it came.
    void gatherHeader() {
        const size_t end = headerEnd(buffered());
        if (end == std::string_view::npos) {
            const size_t limit = static_cast<size_t>(server_.config.maxHeaderBytes);
            if (buffer_.size() >= limit) return onReadError(http::error::header_limit);
            return stream_.async_read_some(buffer_.prepare(std::min<size_t>(2048, limit + 2 - buffer_.size())),
                                           [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                                               self->buffer_.commit(n);
                                               if (ec) return self->onReadError(ec);
                                               self->gatherHeader();
                                           });
        }
        if (const int status = strictHeaderStatus(buffered().substr(0, end))) {
            if (status == 501) return answer(501, "not implemented", Endpoint::other, Refusal::badRequest, true);
            return answer(400, "bad request", Endpoint::other, Refusal::badRequest, true);
        }
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) return onReadError(ec);
        if (req_.version < 10 || req_.version > 11) {
            req_.version = 11;
            return answer(505, "HTTP version not supported", Endpoint::other, Refusal::badRequest, true);
        }
        if (parser_->is_done()) return onRequest();
        if (req_.expectContinue && req_.version == 11) {
            // A client that waits for this would otherwise stall before its body.
            out_ += "HTTP/1.1 100 Continue\r\n\r\n";
            return flushThen(&Session::readBody);
        }
        readBody();
    }

    // Clients that write a request's header and body separately (the game's
    // HTTP client does) and leave Nagle on wait for our ACK of the header before
    // sending the body; a delayed ACK would cost them ~40 ms a request. Only
    // while a request is incomplete: an ACK sent by itself is a packet more for
    // both sides, and an answer carries the ACK anyway.
    void ackAtOnce() {
        const int one = 1;
        ::setsockopt(lowest().socket().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }

    void readBody() {
        const auto remaining = parser_->content_length_remaining();
        if (!remaining || buffer_.size() < *remaining) {
            if (outputPending()) return flushThen(&Session::readBody);
            ackAtOnce();
        }
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->onReadError(ec);
            self->onRequest();
        });
    }

    void onReadError(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            const bool many = parser_->tooManyHeaders;
            return answer(431, many ? "too many header fields" : "header too large", Endpoint::other,
                          many ? Refusal::tooManyHeaders : Refusal::headersTooLarge, true);
        }
        if (ec == http::error::body_limit) return answer(413, "body too large", Endpoint::other, Refusal::bodyTooLarge, true);
        if (ec == http::error::bad_version) {
            req_.version = 11;
            return answer(505, "HTTP version not supported", Endpoint::other, Refusal::badRequest, true);
        }
        if (ec == beast::error::timeout) {
            server_.metrics.refuse(Refusal::requestTimeout);
            return close();
        }
        const bool parserError = ec.category() == beast::error_code(http::error::bad_target).category();
        if (!parserError || ec == http::error::end_of_stream || ec == http::error::partial_message ||
            state_ == State::closing)
            return close();
        // Anything else the parser refused.
        answer(400, "bad request", Endpoint::other, Refusal::badRequest, true);
    }

    void onRequest() {
        state_ = State::handling;
        started_ = Clock::now();
        lowest().expires_never();  // a write still going keeps its own deadline
        server_.handle(*this, req_);
        // The answer waits for the database: what is answered already goes out meanwhile.
        if (state_ == State::handling) send();
    }

    void answer(int status, std::string_view body, Endpoint endpoint, std::optional<Refusal> refusal, bool closeAfter) {
        if (state_ == State::closing) return;
        unreadInput_ = closeAfter && state_ == State::reading;
        if (state_ != State::handling) started_ = Clock::now();
        if (refusal) server_.metrics.refuse(*refusal);
        state_ = State::writing;
        const bool keepAlive = req_.keepAlive && !closeAfter && !server_.draining;
        appendAnswer(out_, req_.version, status, keepAlive, extraHeaders_, allow_, body);
        extraHeaders_.clear();
        Answered a{endpoint, status, started_, refusal ? refusalName(*refusal) : "-", {}};
        if (server_.log.accessEnabled()) {
            char line[512];
            const int n = std::snprintf(line, sizeof line, "%s \"%s %s HTTP/1.%d\" %d %zu", clientAddress(req_).c_str(),
                                        printable(req_.methodText, 16).c_str(), printable(path()).c_str(),
                                        req_.version % 10, status, body.size());
            a.line.assign(line, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
        }
        answered_.push_back(std::move(a));
        ++served_;
        if (!keepAlive) return shutdownConnection();
        // The next request is here whole already (pipelined): answer it first,
        // so both answers go out in one write.
        if (buffer_.size() > 0 && out_.size() < kGatherBytes && headerBuffered()) return readHeader();
        waitForRequest();
    }

    // Writes what is queued; answers queued meanwhile follow in the next write.
    void send() {
        if (writing_ || out_.empty() || state_ == State::closing) return;
        if constexpr (kTls) {
            if (!ticketSent_ && SSL_version(stream_.native_handle()) == TLS1_3_VERSION)
                SSL_new_session_ticket(stream_.native_handle());
            ticketSent_ = true;
        }
        wire_.swap(out_);
        inWire_ = answered_.size();
        writing_ = true;
        lowest().expires_after(span(server_.config.writeTimeout));
        net::async_write(stream_, net::buffer(wire_),
                         [self = this->shared_from_this()](beast::error_code ec, size_t) { self->onSent(ec); });
    }

    void onSent(beast::error_code ec) {
        writing_ = false;
        const auto now = Clock::now();
        for (size_t i = 0; i < inWire_; ++i) record(answered_[i], now);
        answered_.erase(answered_.begin(), answered_.begin() + static_cast<std::ptrdiff_t>(inWire_));
        inWire_ = 0;
        wire_.clear();
        if (wire_.capacity() > 4 * kGatherBytes) wire_.shrink_to_fit();
        if (ec) return close();
        if (state_ == State::closing) return;
        if (!out_.empty()) return send();
        if (const Step next = std::exchange(next_, nullptr)) (this->*next)();
    }

    // Runs `next` once everything answered so far is written.
    void flushThen(Step next) {
        if (!outputPending()) return (this->*next)();
        next_ = next;
        send();
    }

    void record(Answered& a, Clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - a.started).count();
        server_.metrics.request(a.endpoint, a.status, seconds);
        if (a.line.empty()) return;
        char tail[64];
        std::snprintf(tail, sizeof tail, " %.3f %s", seconds * 1000.0, a.reason);
        a.line += tail;
        server_.log.access(*worker_.log, a.line);
    }

    // After refusing a request that is still arriving (a body too large, say):
    // stop sending, then read and drop what comes for a moment, so the client
    // reads the refusal instead of a reset.
    //
    // A lingering connection keeps its whole memory (TLS state and buffers,
    // ~100 kB) until it ends, and a flood of refused requests makes them faster
    // than a busy server ends them: past a few at once, close at once.
    void linger() {
        beast::error_code ec;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
        auto& lingering = server_.metrics.connectionsLingering;
        if (lingering.fetch_add(1, std::memory_order_relaxed) >= server_.config.maxLingering) {
            lingering.fetch_sub(1, std::memory_order_relaxed);
            return close();
        }
        lingering_ = true;
        // Nothing more is parsed or answered here.
        parser_.reset();
        req_ = Request{};
        buffer_ = beast::flat_buffer{};
        std::string().swap(out_);
        std::string().swap(wire_);
        if constexpr (kTls) {
            if (stream_.native_handle()) SSL_free_buffers(stream_.native_handle());
        }
        // Long enough for a client still sending a body of many megabytes
        // over a slow link to finish and read the answer; a client that has
        // gone quiet for a second is done.
        lingerEnd_ = Clock::now() + std::chrono::seconds(5);
        drop(0);
    }
    void drop(size_t total) {
        // What is dropped is never looked at: one buffer serves every
        // lingering connection of the thread.
        thread_local std::array<char, 16384> sink;
        lowest().expires_at(std::min(lingerEnd_, Clock::now() + std::chrono::seconds(1)));
        lowest().async_read_some(net::buffer(sink), [self = this->shared_from_this(), total](beast::error_code ec, size_t n) {
            if (ec || total + n > kMaxDropped) return self->close();
            self->drop(total + n);
        });
    }
    static constexpr size_t kMaxDropped = 32u << 20;

    std::string_view path() const {
        std::string_view t = req_.target;
        return t.substr(0, t.find('?'));
    }

    void shutdownConnection() {
        if (outputPending()) return flushThen(&Session::shutdownConnection);
        state_ = State::closing;
        if (unreadInput_) return linger();
        if constexpr (kTls) {
            lowest().expires_after(std::chrono::seconds(1));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->close(); });
        } else {
            close();
        }
    }

    std::shared_ptr<ssl::context> tls_;
    Stream stream_;
    beast::flat_buffer buffer_;
    Request req_;
    std::optional<RequestParser> parser_;
    std::string out_, wire_;  // answers queued; answers being written
    std::vector<Answered> answered_;
    size_t inWire_ = 0;  // answered_[0 .. inWire_) are in wire_
    bool writing_ = false;
    bool ticketSent_ = false;
    Step next_ = nullptr;
    Clock::time_point started_{};
    uint64_t served_ = 0;
    bool unreadInput_ = false;
    bool lingering_ = false;
    bool holdsHandshake_ = false;
    Clock::time_point lingerEnd_{}, handshakeDeadline_{};
};

void Worker::admitHandshakes() {
    while (handshaking < handshakeLimit && !waitingHandshake.empty()) {
        auto s = std::move(waitingHandshake.front());
        waitingHandshake.pop_front();
        s->resumeHandshake();
    }
}

using PlainSession = Session<TcpStream>;
using TlsSession = Session<TlsStream<TcpStream>>;

void ScoreServer::Impl::accept(Listener& l) {
    Worker& w = *workers[nextWorker.fetch_add(1) % workers.size()];
    l.acceptor->async_accept(w.ctx, [this, &l, &w](beast::error_code ec, Socket socket) {
        if (ec == net::error::operation_aborted || !l.acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: pause instead of spinning.
            log.error("accept failed: " + ec.message());
            l.retry->expires_after(std::chrono::milliseconds(100));
            l.retry->async_wait([this, &l](beast::error_code e) {
                if (!e) accept(l);
            });
            return;
        }
        onAccepted(l, w, std::move(socket));
        accept(l);
    });
}

void ScoreServer::Impl::onAccepted(Listener& l, Worker& w, Socket socket) {
    beast::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    metrics.connectionsAccepted.fetch_add(1, std::memory_order_relaxed);
    const auto address = remote.address();
    std::string peer = address.is_v6() && address.to_v6().is_v4_mapped()
                           ? net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string()
                           : address.to_string();
    const bool loopback = isLoopback(address);
    // Behind a trusted proxy every connection comes from the proxy, which
    // keeps its own per-client limits.
    const bool viaProxy = config.trustProxy && loopback;
    AddressKey key = viaProxy ? AddressKey("proxy") : addressKey(peer);
    const auto admit = connections.acquire(key, !viaProxy);
    if (admit != ConnectionCounter::Admit::ok) {
        metrics.refuse(admit == ConnectionCounter::Admit::total ? Refusal::connectionLimit : Refusal::addressLimit);
        socket.close(ec);
        return;
    }
    const bool tlsListener = l.tls;
    // The socket belongs to w's context: the session starts on w's thread.
    net::post(w.ctx, [this, &w, s = std::move(socket), key = std::move(key), peer = std::move(peer), loopback,
                      tlsListener]() mutable {
        if (tlsListener)
            std::make_shared<TlsSession>(*this, w, std::move(s), std::move(key), std::move(peer), loopback, tls.load())->start();
        else
            std::make_shared<PlainSession>(*this, w, std::move(s), std::move(key), std::move(peer), loopback, nullptr)->start();
    });
}

// A request waiting for the database holds its session (s.self()) until the
// answer is back on the session's thread; a session never ends on a database
// thread. `req` is not touched after s.respond(): the session may be reading
// the next request by then.
void ScoreServer::Impl::handle(SessionBase& s, Request& req) {
    auto addHeader = [&](http::field f, std::string v) { s.addHeader(f, std::move(v)); };
    auto setAllow = [&](std::string v) { s.setAllow(std::move(v)); };
    auto answerFn = [&s](int status, std::string_view body, Endpoint e, std::optional<Refusal> r) {
        s.respond(status, body, e, r);
    };

    std::string_view target = req.target;
    const size_t q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const bool scorePath = path == kPostPath || path == kFetchPath;

    bool originAllowed = false;
    if (!req.origin.empty())
        for (const auto& o : config.corsOrigins)
            if (o == "*" || o == req.origin) originAllowed = true;
    if (scorePath && originAllowed) {
        addHeader(http::field::access_control_allow_origin, req.origin);
        addHeader(http::field::vary, "Origin");
    }

    if (scorePath && req.method == http::verb::options) {
        if (!req.origin.empty() && !originAllowed)
            return answerFn(403, "origin not allowed", Endpoint::preflight, Refusal::originNotAllowed);
        if (originAllowed) {
            addHeader(http::field::access_control_allow_methods, "POST");
            addHeader(http::field::access_control_allow_headers, "Content-Type");
            addHeader(http::field::access_control_max_age, "86400");
        }
        addHeader(http::field::allow, "POST, OPTIONS");
        return answerFn(204, "", Endpoint::preflight, std::nullopt);
    }
    if (scorePath && req.method != http::verb::post) {
        setAllow("POST, OPTIONS");
        return answerFn(405, "method not allowed", Endpoint::other, Refusal::methodNotAllowed);
    }

    if (path == "/health" || path == "/metrics") {
        if (req.method != http::verb::get) {
            setAllow("GET");
            return answerFn(405, "method not allowed", Endpoint::other, Refusal::methodNotAllowed);
        }
        if (path == "/health") {
            if (draining || noticing) return answerFn(503, "draining\n", Endpoint::health, std::nullopt);
            if (!service->healthy()) return answerFn(503, "database unavailable\n", Endpoint::health, std::nullopt);
            return answerFn(200, "ok\n", Endpoint::health, std::nullopt);
        }
        // Operators' business only: not through the proxy, not from afar.
        if (!s.peerLoopback() || !req.forwardedFor.empty())
            return answerFn(403, "forbidden", Endpoint::metrics, Refusal::forbidden);
        addHeader(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        return answerFn(200, metrics.render(), Endpoint::metrics, std::nullopt);
    }
    if (!scorePath) return answerFn(404, "not found", Endpoint::other, Refusal::notFound);

    // From the body only, as the game sends them: a query string is ignored.
    Form form;
    form.parse(req.body);

    if (path == kFetchPath) {
        const int limit = fetchLimit(form.get("limit"));
        if (const uint64_t version = service->tableVersion()) {
            Worker& w = s.worker();
            if (w.tableVersion != version) {
                w.table = service->table();
                w.tableVersion = version;
            }
            return answerFn(200, w.table->rows(limit), Endpoint::fetch, std::nullopt);
        }
        const bool queued = service->fetch(limit, [self = s.self()](bool ok, std::string body) {
            self->post([self, ok, body = std::move(body)] {
                if (ok) self->respond(200, body, Endpoint::fetch, std::nullopt);
                else self->respond(503, "", Endpoint::fetch, Refusal::notStored);
            });
        });
        if (!queued) return answerFn(503, "", Endpoint::fetch, Refusal::queueFull);
        return;
    }

    double retry = 1;
    if (!limiter.allow(addressKey(s.clientAddress(req)), Clock::now(), &retry)) {
        addHeader(http::field::retry_after, std::to_string(static_cast<int>(std::ceil(retry))));
        return answerFn(429, "rate limited", Endpoint::post, Refusal::rateLimited);
    }
    auto checked = checkPost(form.get("name"), form.get("score"), form.get("score2"), form.get("hash"), config.secretKey);
    if (checked.result == PostCheck::badScore) return answerFn(400, "bad score", Endpoint::post, Refusal::badScore);
    if (checked.result == PostCheck::badHash) return answerFn(403, "bad hash", Endpoint::post, Refusal::badHash);
    const bool queued = service->submit(std::move(checked.row), [this, self = s.self()](PostOutcome o) {
        handover[self->worker().index].push_back([self, o] {
            switch (o) {
                case PostOutcome::stored:
                case PostOutcome::duplicate: return self->respond(200, "done", Endpoint::post, std::nullopt);
                case PostOutcome::banned: return self->respond(403, "banned", Endpoint::post, Refusal::banned);
                case PostOutcome::failed: return self->respond(503, "not stored", Endpoint::post, Refusal::notStored);
            }
        });
    });
    if (!queued) answerFn(503, "busy", Endpoint::post, Refusal::queueFull);
}

ScoreServer::ScoreServer(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
    auto& c = impl_->config;
    if (c.tls) impl_->tls.store(loadTls(c));
    ServiceOptions so;
    so.database = c.database;
    so.db.busyTimeoutMs = c.busyTimeoutMs;
    so.db.password = c.databasePassword;
    so.duplicateWindow = c.duplicateWindow;
    so.maxPending = c.maxPendingPosts;
    so.readers = c.databaseReaders;
    so.answered = [im = impl_.get()] { im->handOver(); };
    try {
        impl_->service = std::make_unique<ScoreService>(so, impl_->metrics, impl_->log);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

ScoreServer::~ScoreServer() { shutdown(); }

void ScoreServer::start() {
    auto& im = *impl_;
    auto& c = im.config;
    // Every connection is a descriptor: take what the system allows.
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur < nofile.rlim_max) {
        nofile.rlim_cur = nofile.rlim_max;
        setrlimit(RLIMIT_NOFILE, &nofile);
    }
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur < static_cast<rlim_t>(c.maxConnections) + 64)
        im.log.error("only " + std::to_string(nofile.rlim_cur) + " file descriptors for " +
                     std::to_string(c.maxConnections) + " connections; raise the limit (LimitNOFILE=)");

    const int threads = c.threads > 0 ? c.threads : std::clamp(usableCores(), 1, 8);
    for (int i = 0; i < threads; ++i) {
        im.workers.push_back(std::make_unique<Worker>());
        im.workers.back()->index = static_cast<size_t>(i);
        im.workers.back()->log = &im.log.channel();
        im.workers.back()->handshakeLimit = std::max(8, c.maxHandshakes / threads);
    }
    im.handover.resize(im.workers.size());
    // Listening sockets handed over by systemd (socket activation) or by any
    // supervisor that keeps them open: a restart then refuses nothing, the
    // connections wait in the socket's queue for the next server. In order:
    // the TLS listener's, then the plain one's.
    std::vector<int> inherited;
    if (const char* pid = std::getenv("LISTEN_PID"); pid && std::atoi(pid) == static_cast<int>(getpid()))
        if (const char* fds = std::getenv("LISTEN_FDS"))
            for (int i = 0, n = std::atoi(fds); i < n; ++i) inherited.push_back(3 + i);
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    size_t nextInherited = 0;
    auto adopt = [&](int fd, bool tls) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int listening = 0;
        socklen_t optLen = sizeof listening;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) != 0 || !listening ||
            (addr.ss_family != AF_INET && addr.ss_family != AF_INET6))
            throw std::runtime_error("the inherited descriptor " + std::to_string(fd) + " is not a listening TCP socket");
        Impl::Listener l;
        l.tls = tls;
        l.acceptor = std::make_unique<tcp::acceptor>(im.workers[0]->ctx);
        l.retry = std::make_unique<net::steady_timer>(im.workers[0]->ctx);
        beast::error_code ec;
        l.acceptor->assign(addr.ss_family == AF_INET ? tcp::v4() : tcp::v6(), fd, ec);
        if (ec) throw std::runtime_error("cannot use the inherited socket: " + ec.message());
        const int bound = l.acceptor->local_endpoint().port();
        im.listeners.push_back(std::move(l));
        return bound;
    };
    auto bind = [&](const std::string& host, int port, bool tls) {
        if (nextInherited < inherited.size()) return adopt(inherited[nextInherited++], tls);
        beast::error_code ec;
        auto address = net::ip::make_address(host, ec);
        if (ec) {
            // A host name: its first address (localhost, a name in /etc/hosts).
            tcp::resolver resolver(im.workers[0]->ctx);
            const auto found = resolver.resolve(host, "", tcp::resolver::numeric_service, ec);
            if (ec || found.empty()) throw std::runtime_error("cannot resolve " + host + ": " + (ec ? ec.message() : "no address"));
            address = found.begin()->endpoint().address();
        }
        Impl::Listener l;
        l.tls = tls;
        l.acceptor = std::make_unique<tcp::acceptor>(im.workers[0]->ctx);
        l.retry = std::make_unique<net::steady_timer>(im.workers[0]->ctx);
        const tcp::endpoint ep(address, static_cast<unsigned short>(port));
        l.acceptor->open(ep.protocol(), ec);
        // SO_REUSEADDR only (restart while old connections linger); never
        // SO_REUSEPORT, so a second server on the same port fails here.
        if (!ec) l.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) l.acceptor->bind(ep, ec);
        if (ec) {
            const std::string what = ec == net::error::address_in_use ? "is already in use" : ec.message();
            throw std::runtime_error(host + ":" + std::to_string(port) + " " + what);
        }
        l.acceptor->listen(c.backlog, ec);
        if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
        const int bound = l.acceptor->local_endpoint().port();
        im.listeners.push_back(std::move(l));
        return bound;
    };
    if (c.tls) im.tlsPort = bind(c.host, c.port, true);
    if (c.httpPort >= 0) im.httpPort = bind(c.httpHost, c.httpPort, false);
    for (auto& l : im.listeners) im.accept(l);
    im.trimTimer = std::make_unique<net::steady_timer>(im.workers[0]->ctx);
    im.trimLater();
    for (auto& w : im.workers) {
        im.guards.push_back(net::make_work_guard(w->ctx));
        w->thread = std::thread([&ctx = w->ctx] { ctx.run(); });
    }
    im.metrics.baseResidentBytes = Metrics::residentBytes();
    im.started = true;
}

int ScoreServer::tlsPort() const { return impl_->tlsPort; }
int ScoreServer::httpPort() const { return impl_->httpPort; }
Metrics& ScoreServer::metrics() { return impl_->metrics; }

std::string ScoreServer::describe() const {
    const auto& c = impl_->config;
    std::string out;
    if (impl_->tlsPort >= 0) out += "https://" + c.host + ":" + std::to_string(impl_->tlsPort);
    if (impl_->httpPort >= 0) out += std::string(out.empty() ? "" : " and ") + "http://" + c.httpHost + ":" + std::to_string(impl_->httpPort);
    return out + ", " + impl_->service->describe();
}

bool ScoreServer::reloadCertificate(std::string& error) {
    if (!impl_->config.tls) {
        error = "no TLS listener";
        return false;
    }
    try {
        impl_->tls.store(loadTls(impl_->config));
        impl_->metrics.certificateReloads.fetch_add(1);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        impl_->metrics.certificateReloadFailures.fetch_add(1);
        return false;
    }
}

void ScoreServer::reopenLog() { impl_->log.reopen(); }

// How long a connection accepted just before a stop has to send its request.
constexpr auto kFirstRequestGrace = std::chrono::milliseconds(150);

void ScoreServer::shutdown() {
    auto& im = *impl_;
    if (im.stopped) return;
    im.stopped = true;
    if (!im.started) {
        im.service->stop();
        return;
    }
    if (im.config.drainNotice > 0) {
        // Served as before, but the load balancer's health checks see it go.
        im.noticing = true;
        std::this_thread::sleep_for(span(im.config.drainNotice));
    }
    const auto deadline = Clock::now() + span(im.config.drainTimeout);
    im.draining = true;
    auto onEveryWorker = [&](auto f) {
        for (auto& w : im.workers) net::post(w->ctx, [&w = *w, f] { f(w); });
    };
    net::post(im.workers[0]->ctx, [&im] { im.trimTimer->cancel(); });
    for (auto& l : im.listeners)
        net::post(im.workers[0]->ctx, [&l] {
            beast::error_code ec;
            l.acceptor->close(ec);
            l.retry->cancel();
        });
    for (const bool final : {false, true}) {
        onEveryWorker([final](Worker& w) {
            std::vector<SessionBase*> all(w.sessions.begin(), w.sessions.end());
            for (auto* s : all) s->drain(final);
            if (final) w.waitingHandshake.clear();
        });
        if (!final) std::this_thread::sleep_until(std::min(deadline, Clock::now() + kFirstRequestGrace));
    }
    while (im.sessions.load() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Whatever is left ends now; posts already queued are still stored, but a
    // database wait that would outlast the deadline is cut short.
    onEveryWorker([](Worker& w) {
        std::vector<SessionBase*> all(w.sessions.begin(), w.sessions.end());
        for (auto* s : all) s->close();
    });
    im.service->interrupt();
    im.service->stop();
    im.guards.clear();
    for (auto& w : im.workers) {
        // Sessions closed above finish their handlers; then run() returns.
        const auto hard = Clock::now() + std::chrono::milliseconds(500);
        while (!w->ctx.stopped() && Clock::now() < hard) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        w->ctx.stop();
        if (w->thread.joinable()) w->thread.join();
    }
    im.listeners.clear();
    im.log.flush();
}

}  // namespace dw::scoreserver
