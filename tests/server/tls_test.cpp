// Over TLS: the game's own high-score screen plays against the server, and old
// protocol versions are refused.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/game/highscores/rank_board.h"
#include "server_support.h"

using namespace svtest;

namespace {

dw::scoreserver::ServerConfig tlsConfig(const ScratchDir& d) {
    // Starts from the plain settings and replaces the ports. The certificate and key must exist
    // before a server is started with this, so the tests create them first.
    auto c = plainConfig(d);
    c.tls = true;
    c.port = 0;
    c.httpPort = -1;
    c.cert = d.path("s.crt");
    c.key = d.path("s.key");
    return c;
}

// Handshake with the protocol versions given; true when the server accepts.
bool handshakes(int port, int minVersion, int maxVersion) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, minVersion);
    SSL_CTX_set_max_proto_version(ctx, maxVersion);
    // OpenSSL's higher security levels can rule out TLS 1.0 and 1.1 on the client side. Level 0
    // lets the client offer them, so that the refusal comes from the server.
    SSL_CTX_set_security_level(ctx, 0);
    Conn c(port);
    SSL* ssl = SSL_new(ctx);
    // SSL_set_fd does not take over the socket: SSL_free leaves it open, and Conn closes it on
    // return.
    SSL_set_fd(ssl, c.fd());
    const bool ok = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return ok;
}

}  // namespace

TEST(ScoreServerTls, TheBoardPlaysAgainstIt) {
    ScratchDir d;
    ASSERT_TRUE(d.makeCertificate(d.path("s.crt"), d.path("s.key")));
    Running s(tlsConfig(d));
    dw::HttpsOptions ho;
    ho.caCertPath = d.path("s.crt");
    ho.connectTimeout = ho.readTimeout = 3;
    dw::HttpsWebService web(ho);
    {
        hstest::Rank r;
        r.engine().setWeb(&web);
        r.engine().settings().scoreServerUrl = "https://127.0.0.1:" + std::to_string(s.port);
        r.engine().settings().scoreSecretKey = kSecret;
        r.handOff(700, 4, "ana\tb");
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();
        for (int i = 0; i < 2000 && !(hs.ServerFound == dw::game::HighScores::OURSERVER && hs.GScores[0].UserName == "ana b" &&
                                      !web.busy());
             ++i) {
            r.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(hs.GScores[0].UserName, "ana b");
        EXPECT_EQ(hs.GScores[0].Score, 700);
        EXPECT_EQ(hs.GScores[0].Score2, 4);
        EXPECT_EQ(hs.GScores[1].UserName, "- Empty -");
        EXPECT_EQ(hs.LScores[0].UserName, "ana\tb");
        r.engine().setWeb(nullptr);
    }
}

TEST(ScoreServerTls, OnlyTls12AndNewer) {
    ScratchDir d;
    ASSERT_TRUE(d.makeCertificate(d.path("s.crt"), d.path("s.key")));
    Running s(tlsConfig(d));
    EXPECT_TRUE(handshakes(s.port, TLS1_2_VERSION, TLS1_2_VERSION));
    EXPECT_TRUE(handshakes(s.port, TLS1_3_VERSION, TLS1_3_VERSION));
    // The client offers 1.0 to 1.1 only, so there is no newer version to settle on.
    EXPECT_FALSE(handshakes(s.port, TLS1_VERSION, TLS1_1_VERSION));
    // The client can see the failure before the server has counted it, so this polls for about a
    // second (100 times 10 ms).
    for (int i = 0; i < 100 && s.server->metrics().refusals(dw::scoreserver::Refusal::handshakeFailed) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(s.server->metrics().refusals(dw::scoreserver::Refusal::handshakeFailed), 1u);
}

namespace {

struct TlsClient {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ~TlsClient() { SSL_CTX_free(ctx); }
    struct Result {
        bool ok = false, resumed = false;
        int group = 0;
        std::string answer;
        SSL_SESSION* session = nullptr;  // owned by the caller
    };
    // One fetch on a new connection, resuming `session` if given.
    Result fetch(int port, SSL_SESSION* session) {
        Result r;
        Conn c(port);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, c.fd());
        if (session) SSL_set_session(ssl, session);
        if (SSL_connect(ssl) == 1) {
            const std::string req = request("POST", "/duskward/PHP/getHighscore.php", "limit=1");
            SSL_write(ssl, req.data(), static_cast<int>(req.size()));
            char buf[4096];
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n > 0) r.answer.assign(buf, static_cast<size_t>(n));
            r.ok = r.answer.rfind("HTTP/1.1 200", 0) == 0;
            r.resumed = SSL_session_reused(ssl) == 1;
            r.group = SSL_get_negotiated_group(ssl);
            r.session = SSL_get1_session(ssl);
            SSL_shutdown(ssl);  // a session ended without close_notify is not resumed
        }
        SSL_free(ssl);
        return r;
    }
};

}  // namespace

// The server picks the key exchange, whatever the client prefers, and a
// client that comes back resumes with its ticket (no full handshake).
TEST(ScoreServerTls, ServerChoosesTheCurveAndResumesByTicket) {
    ScratchDir d;
    ASSERT_TRUE(d.makeCertificate(d.path("s.crt"), d.path("s.key")));
    Running s(tlsConfig(d));
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        TlsClient client;
        SSL_CTX_set_min_proto_version(client.ctx, version);
        SSL_CTX_set_max_proto_version(client.ctx, version);
        ASSERT_EQ(SSL_CTX_set1_groups_list(client.ctx, "P-384:P-256:X25519"), 1);
        auto first = client.fetch(s.port, nullptr);
        ASSERT_TRUE(first.ok) << version;
        EXPECT_FALSE(first.resumed);
        EXPECT_EQ(SSL_SESSION_has_ticket(first.session), 1) << version;
        EXPECT_EQ(SSL_SESSION_is_resumable(first.session), 1) << version;
        EXPECT_EQ(first.group, NID_X25519) << version;
        auto second = client.fetch(s.port, first.session);
        EXPECT_TRUE(second.ok) << version;
        EXPECT_TRUE(second.resumed) << version;
        EXPECT_GE(s.server->metrics().handshakesResumed.load(), 1u);
        SSL_SESSION_free(first.session);
        SSL_SESSION_free(second.session);

        // A certificate reload keeps the ticket keys.
        auto third = client.fetch(s.port, nullptr);
        std::string error;
        ASSERT_TRUE(s.server->reloadCertificate(error)) << error;
        auto fourth = client.fetch(s.port, third.session);
        EXPECT_TRUE(fourth.resumed) << version;
        SSL_SESSION_free(third.session);
        SSL_SESSION_free(fourth.session);
    }
}
