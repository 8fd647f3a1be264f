// What an open connection costs the server, by what the client has done so
// far: connected only, half a hello sent, handshake done, a request answered.
// Measured on the server's own process (resident memory), so only in builds
// without sanitizers, whose allocators multiply every figure.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "server_support.h"

using namespace svtest;
using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long resident(pid_t pid) {
    long pages = 0, rss = 0;
    std::istringstream(slurp("/proc/" + std::to_string(pid) + "/statm")) >> pages >> rss;
    return rss * sysconf(_SC_PAGESIZE);
}

// The bytes a client's hello starts with, from a client that writes into memory.
std::string clientHello() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_connect(ssl);
    char* data = nullptr;
    const long n = BIO_get_mem_data(out, &data);
    std::string hello(data, static_cast<size_t>(n));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return hello;
}

struct TlsConn {
    std::unique_ptr<Conn> conn;
    SSL* ssl = nullptr;
    ~TlsConn() {
        if (ssl) SSL_free(ssl);
    }
};

}  // namespace

TEST(ScoreServerMemory, AnOpenConnectionCostsAFewKilobytes) {
    if (kSanitized) GTEST_SKIP() << "resident memory means nothing under the sanitizers' allocators";
    ScratchDir d;
    const std::string cert = d.path("s.crt"), key = d.path("s.key");
    ASSERT_TRUE(d.makeCertificate(cert, key));
    ServerProcess p(d, {"--port", "0", "--cert", cert, "--key", key, "--database=" + d.path("scores.sqlite"),
                        "--threads", "2", "--access-log", "off", "--handshake-timeout", "60", "--request-timeout", "60",
                        "--idle-timeout", "60", "--max-connections-per-address", "100000"});
    ASSERT_TRUE(p.ready()) << slurp(p.err);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    const std::string hello = clientHello();
    ASSERT_GT(hello.size(), 100u);
    const std::string fetch = request("POST", "/duskward/PHP/getHighscore.php", "limit=10");

    constexpr int kConnections = 400;
    enum Kind { connected, halfHello, handshaken, answered };
    const char* names[] = {"connected only", "half a hello", "after the handshake", "after an answer"};
    // A first round grows the allocator's arenas and is not counted. Every
    // round stays open, so that none reuses memory another one gave back.
    std::vector<std::vector<TlsConn>> rounds;
    for (int round = 0; round < 5; ++round) {
        const int kind = round == 0 ? answered : round - 1;
        const long before = resident(p.pid);
        auto& conns = rounds.emplace_back(kConnections);
        for (auto& c : conns) {
            c.conn = std::make_unique<Conn>(p.tlsPort);
            ASSERT_TRUE(c.conn->ok());
            if (kind == halfHello) c.conn->send(hello.substr(0, hello.size() / 2));
            if (kind < handshaken) continue;
            c.ssl = SSL_new(ctx);
            SSL_set_fd(c.ssl, c.conn->fd());
            ASSERT_EQ(SSL_connect(c.ssl), 1);
            if (kind == answered) {
                SSL_write(c.ssl, fetch.data(), static_cast<int>(fetch.size()));
                char buf[4096];
                ASSERT_GT(SSL_read(c.ssl, buf, sizeof buf), 0);
            }
        }
        std::this_thread::sleep_for(300ms);
        const long per = (resident(p.pid) - before) / kConnections;
        if (round == 0) continue;
        std::printf("%-20s %6ld bytes per connection\n", names[kind], per);
        // Before the hello is whole there is no SSL object at all; after it,
        // OpenSSL's own idle SSL object is some 14 kB of what is counted.
        EXPECT_LE(per, kind < handshaken ? 8192 : 20480) << names[kind];
    }
    SSL_CTX_free(ctx);
}
