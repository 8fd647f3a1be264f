// The board against a real score server peer over HTTPS on 127.0.0.1, with a
// certificate made for the test: post, fetch, name entry, and the tables kept
// across a restart; a refused certificate reads as no answer.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/game/highscores/rank_board.h"
#include "tests/support/certificates.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The good pair serves the peer. Its certificate is also what the first test's client trusts,
// while the second test trusts the stranger's instead, so the same peer is accepted once and
// refused once.
dwtest::TestCertificates& certs() { return dwtest::TestCertificates::shared(); }

// A small score server speaking the game's two requests.
class ScorePeer {
public:
    struct Row {
        std::string name;
        int score, score2;
    };
    explicit ScorePeer(std::vector<Row> rows) : rows_(std::move(rows)),
        server_(certs().good.cert.c_str(), certs().good.key.c_str()) {
        // Handlers run on the server's own threads while the test plays frames, so both take m_
        // before touching the rows or the records.
        server_.Post("/duskward/PHP/postScore.php", [this](const httplib::Request& q, httplib::Response& res) {
            std::lock_guard lock(m_);
            posts.push_back(q.body);
            hashes.push_back(q.get_param_value("hash"));
            // std::stoi throws on a missing or non-numeric score, so such a post would be recorded
            // above but add no row.
            Row r{q.get_param_value("name"), std::stoi(q.get_param_value("score")), std::stoi(q.get_param_value("score2"))};
            // newest first among equal scores
            auto at = std::find_if(rows_.begin(), rows_.end(), [&](const Row& x) { return x.score <= r.score; });
            // Inserting before the first row that is not higher keeps the table falling: 500 goes
            // below 9000, and a second 500 goes above the first. With no such row, the insert
            // appends.
            rows_.insert(at, r);
            res.set_content("done", "text/plain");
        });
        server_.Post("/duskward/PHP/getHighscore.php", [this](const httplib::Request& q, httplib::Response& res) {
            std::lock_guard lock(m_);
            limits.push_back(q.get_param_value("limit"));
            std::string body;
            for (auto& r : rows_) body += r.name + "\t" + std::to_string(r.score) + "\t" + std::to_string(r.score2) + "\n";
            ++fetches;
            res.set_content(body, "text/plain");
        });
        // Binding comes before the thread starts, so port is set by the time base() builds the
        // address from it.
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about two seconds (400 times 5 ms) for the accept loop, so that a test can
        // connect as soon as the constructor returns.
        for (int i = 0; i < 400 && !server_.is_running(); ++i) std::this_thread::sleep_for(5ms);
    }
    // stop() makes the listening call return. Without it join() would wait forever, and destroying
    // a thread still joinable would end the process.
    ~ScorePeer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port); }
    size_t postCount() {
        std::lock_guard lock(m_);
        return posts.size();
    }
    int fetchCount() {
        std::lock_guard lock(m_);
        return fetches;
    }
    // The tests read these vectors without the lock, after playUntil has seen the expected counts
    // and no request outstanding.
    std::vector<std::string> posts, hashes, limits;
    int fetches = 0;
    int port = -1;

private:
    std::mutex m_;
    std::vector<Row> rows_;
    httplib::SSLServer server_;
    std::thread thread_;
};

dw::HttpsOptions trusting(const std::string& ca) {
    dw::HttpsOptions o;
    o.caCertPath = ca;
    o.connectTimeout = 2;
    o.readTimeout = 2;
    return o;
}

// Plays frames until `done` holds and no answer is outstanding (a few seconds at most).
template <class F> bool playUntil(hstest::Rank& r, dw::WebService& web, F done) {
    // The sleeps alone add up to 4 seconds (2000 times 2 ms). They give the network time to answer
    // between frames, and a timeout returns false for the caller's ASSERT_TRUE.
    for (int i = 0; i < 2000; ++i) {
        r.step();
        if (done() && !web.busy()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

}  // namespace

TEST(HighScoresHttps, PostFetchNameEntryAndTablesKeptAcrossARestart) {
    ASSERT_TRUE(certs().ok) << "openssl could not make test certificates";
    ScorePeer peer({{"zoe", 9000, 1}});
    const dwtest::TempDir dir("dw-hs-https");
    dw::DriverOptions o;
    o.storePath = (dir / "save.db").string();
    {
        dw::HttpsWebService web(trusting(certs().good.cert));
        hstest::Rank r(o);
        r.engine().setWeb(&web);
        r.engine().settings().scoreServerUrl = peer.base();
        r.handOff(500, 3, "ana");
        ASSERT_TRUE(r.open());
        auto& hs = r.hs();
        // opening fetch, opening post, and the fetch the accepted post asks for
        ASSERT_TRUE(playUntil(r, web, [&] { return peer.postCount() == 1 && peer.fetchCount() == 2; }));
        ASSERT_TRUE(playUntil(r, web, [&] { return hs.GScores[1].UserName == "ana"; }));
        EXPECT_EQ(peer.hashes[0], "1b7619e40e1f73ec78976c0e6c268940");  // md5("ana5003123456")
        EXPECT_EQ(peer.limits, (std::vector<std::string>{"100", "100"}));
        EXPECT_EQ(hs.ServerFound, dw::game::HighScores::OURSERVER);
        EXPECT_EQ(hs.GScores[0].UserName, "zoe");
        EXPECT_EQ(hs.GScores[2].UserName, "- Empty -");

        // the name typed on the 3D keyboard is entered and posted too
        r.tap("Key b");
        r.tap("Key done");
        ASSERT_TRUE(playUntil(r, web, [&] { return peer.postCount() == 2 && peer.fetchCount() == 3; }));
        ASSERT_TRUE(playUntil(r, web, [&] { return hs.GScores[1].UserName == "anaB" && hs.GScores[2].UserName == "ana"; }));
        EXPECT_TRUE(r.at("Canvas/FrameContents")->activeSelf());
        EXPECT_EQ(hs.Ghighlightidx, 1);
        EXPECT_EQ(r.rowName(1), "anaB");
        EXPECT_EQ(hs.RowItemsItem[1]->NameLabel->color, (dw::Color{1, 1, 1, 1}));
        EXPECT_EQ(hs.RowItemsItem[1]->NameSprite->sprite, "highlight_best");
        EXPECT_EQ(hs.LScores[0].UserName, "anaB");
        EXPECT_EQ(hs.LScores[1].UserName, "ana");
        r.engine().setWeb(nullptr);
    }
    {   // a restart: the same save, no server this time
        hstest::Rank r(o);
        r.handOff(0, 0, "ana");
        ASSERT_TRUE(r.open());
        r.web.reply(0, "");
        r.step();
        auto& hs = r.hs();
        EXPECT_EQ(hs.ServerFound, dw::game::HighScores::MISSING);
        EXPECT_EQ(hs.LScores[0].UserName, "anaB");
        EXPECT_EQ(hs.LScores[1].UserName, "ana");
        EXPECT_EQ(hs.LScores[1].Score, 500);
        EXPECT_EQ(hs.GScores[0].UserName, "zoe");
        EXPECT_EQ(hs.GScores[1].UserName, "anaB");
        EXPECT_EQ(hs.GScores[2].UserName, "ana");
        EXPECT_EQ(r.store().getInt("Highest"), 500);
    }
}

TEST(HighScoresHttps, RefusedCertificateReadsAsNoAnswer) {
    ASSERT_TRUE(certs().ok);
    ScorePeer peer({{"zoe", 9000, 1}});
    dw::HttpsWebService web(trusting(certs().stranger.cert));
    hstest::Rank r;
    r.engine().setWeb(&web);
    r.engine().settings().scoreServerUrl = peer.base();
    r.handOff(0, 0, "ana");
    ASSERT_TRUE(r.open());
    auto& hs = r.hs();
    ASSERT_TRUE(playUntil(r, web, [&] { return hs.ServerFound == dw::game::HighScores::MISSING; }));
    EXPECT_EQ(peer.postCount(), 0u);
    EXPECT_EQ(peer.fetchCount(), 0);
    EXPECT_EQ(hs.GScores[0].UserName, "ana");
    EXPECT_TRUE(hs.Offline) << "the board says so and shows the saved table";
    EXPECT_FALSE(hs.InPleaseWait);
    r.engine().setWeb(nullptr);
}
