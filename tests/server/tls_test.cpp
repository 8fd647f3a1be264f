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
    SSL_CTX_set_security_level(ctx, 0);
    Conn c(port);
    SSL* ssl = SSL_new(ctx);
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
    EXPECT_FALSE(handshakes(s.port, TLS1_VERSION, TLS1_1_VERSION));
    for (int i = 0; i < 100 && s.server->metrics().refusals(dw::scoreserver::Refusal::handshakeFailed) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(s.server->metrics().refusals(dw::scoreserver::Refusal::handshakeFailed), 1u);
}
