// The self-hosted score server: hash check, stored names, the table it answers,
// and the game's board playing against it over HTTPS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../game/highscores_support.h"
#include "game/highscores/score_protocol.h"
#include "server/score_server.h"

namespace fs = std::filesystem;
namespace sp = dw::scoreproto;

namespace {

// Owns a temporary folder for the database, certificate and key. Declare it before the server, so
// that the server is destroyed first and the folder is removed after it.
struct ServerDir {
    fs::path dir;
    std::string cert, key;
    // Stays false when the folder or the certificate could not be made; check it before using
    // options().
    bool ok = false;
    ServerDir() {
        std::string tmpl = (fs::temp_directory_path() / "dw-score-server-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
        // writable buffer.
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        cert = (dir / "s.crt").string();
        key = (dir / "s.key").string();
        const std::string cmd =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost"
            " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
        ok = std::system(cmd.c_str()) == 0;
    }
    ~ServerDir() {
        std::error_code ec;
        // The error_code form reports a failed removal through ec instead of throwing from a
        // destructor.
        fs::remove_all(dir, ec);
    }
    dw::ScoreServerOptions options() const {
        dw::ScoreServerOptions o;
        o.database = dir / "scores.db";
        o.secretKey = "123456";
        o.certFile = cert;
        o.keyFile = key;
        // Port 0 lets the system pick a free one; start() returns the number to connect to.
        o.port = 0;
        return o;
    }
};

std::string hashOf(const std::string& name, int s, int s2) {
    return sp::toLower(sp::CreateHash(name + std::to_string(s) + std::to_string(s2) + "123456"));
}

}  // namespace

TEST(ScoreServer, StoresOnlyHashedPostsAndAnswersTheTable) {
    ServerDir d;
    ASSERT_TRUE(d.ok);
    dw::ScoreServer server(d.options());
    EXPECT_EQ(server.handlePost("ana", "12", "3", hashOf("ana", 12, 3)), "done");
    EXPECT_EQ(server.handlePost("bob", "99", "1", hashOf("bob", 98, 1)), "bad hash");
    EXPECT_EQ(server.handlePost("bob", "99", "1", ""), "bad hash");
    // hashOf takes numbers, so this hash covers a score of 0 rather than "x". The answer must
    // still be "bad score", not "bad hash".
    EXPECT_EQ(server.handlePost("bob", "x", "1", hashOf("bob", 0, 1)), "bad score");
    EXPECT_EQ(server.handlePost("x'); DROP TABLE scores;--", "5", "2", hashOf("x'); DROP TABLE scores;--", 5, 2)), "done");
    EXPECT_EQ(server.handlePost("t\tab\nlf", "40", "1", hashOf("t\tab\nlf", 40, 1)), "done");
    // The hash covers all 72 posted bytes, while the table below shows the name cut to 64.
    EXPECT_EQ(server.handlePost(std::string(70, 'z') + "\xC3\xA3", "-7", "0", hashOf(std::string(70, 'z') + "\xC3\xA3", -7, 0)), "done");
    const std::string body = server.handleFetch("100");
    // Rows come highest score first (40, 12, 5, -7), not in posting order, and neither of bob's
    // refused scores appears.
    EXPECT_EQ(body, "t ab lf\t40\t1\nana\t12\t3\nx'); DROP TABLE scores;--\t5\t2\n" + std::string(64, 'z') + "\t-7\t0\n");
    EXPECT_EQ(server.handleFetch("1"), "t ab lf\t40\t1\n");
    std::array<dw::Highscores_struct, 100> t{};
    // Feeds the answer to the game's own parser, so a change of format on either side shows up
    // here.
    const auto read = sp::applyTableAnswer(body, t);
    EXPECT_FALSE(read.bad);
    EXPECT_EQ(read.rows, 4);
}

TEST(ScoreServer, TheBoardPlaysAgainstItOverHttps) {
    ServerDir d;
    ASSERT_TRUE(d.ok);
    dw::ScoreServer server(d.options());
    const int port = server.start();
    ASSERT_GT(port, 0);
    dw::HttpsOptions ho;
    // The certificate is self-signed, so it serves as its own authority when the client verifies
    // the server.
    ho.caCertPath = d.cert;
    ho.connectTimeout = ho.readTimeout = 2;
    dw::HttpsWebService web(ho);
    {
        hstest::Rank r;
        r.engine().setWeb(&web);
        r.engine().settings[dw::scoresettings::kServerUrl] = "https://127.0.0.1:" + std::to_string(port);
        r.handOff(700, 4, "ana\tb");
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();
        // Waits at least 2 ms a round, so about 4 seconds or more before giving up; the checks
        // below then fail. Waiting for web to be idle keeps a request from still running when they
        // read the board.
        for (int i = 0; i < 2000 && !(hs.ServerFound == dw::HighScores::OURSERVER && hs.GScores[0].UserName == "ana b" &&
                                      !web.busy());
             ++i) {
            r.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(hs.GScores[0].UserName, "ana b");
        EXPECT_EQ(hs.GScores[0].Score, 700);
        EXPECT_EQ(hs.GScores[0].Score2, 4);
        EXPECT_EQ(hs.GScores[1].UserName, "- Empty -");
        // The local list keeps the tab as typed; only the server's copy has it turned into a
        // space.
        EXPECT_EQ(hs.LScores[0].UserName, "ana\tb");
        r.engine().setWeb(nullptr);
    }
    server.stop();
}
