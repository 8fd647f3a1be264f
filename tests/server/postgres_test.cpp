// The PostgreSQL backend against a real PostgreSQL that the test starts and
// stops itself: two servers share one table.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>
#include <map>
#include <mutex>
#include <signal.h>

#include "server/moderation.h"
#include "server_support.h"

namespace fs = std::filesystem;
using namespace svtest;

namespace {

// Looks for Debian's layout, one folder per major version, and takes the last in path order, so 16
// is chosen over 15. The error code makes a missing folder an empty list instead of an exception.
std::string postgresBin() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "initdb")) found.push_back(e.path() / "bin");
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back().string();
}

int freePort() {
    ScratchDir d;
    auto c = plainConfig(d);
    Running s(c);
    return s.port;  // free again once this server is gone
}

// A throw-away cluster in a scratch folder. PostgreSQL refuses to run as root,
// so a root session runs it as "nobody".
struct Cluster {
    // Declared first and so destroyed last: the destructor's body stops PostgreSQL before its data
    // folder goes away.
    ScratchDir d;
    std::string bin, data, log, prefix;
    int port = 0;
    bool up = false;
    std::string error;

    explicit Cluster(std::string binDir) : bin(std::move(binDir)) {
        data = d.path("pg");
        log = d.path("pg.log");
        port = freePort();
        if (geteuid() == 0) {
            fs::permissions(d.dir, fs::perms::all, fs::perm_options::add);
            prefix = "su nobody -s /bin/sh -c ";
        }
        const std::string init = bin + "/initdb -D " + data + " -A trust -U dw -E UTF8 --no-sync >" + d.path("init.log") + " 2>&1";
        if (!run(init)) {
            error = "initdb failed";
            return;
        }
        // The port was free when asked for, but another process may take it before
        // PostgreSQL binds it: try a few fresh ones.
        for (int attempt = 0; attempt < 5 && !up; ++attempt) {
            if (attempt > 0) port = freePort();
            const std::string start = bin + "/pg_ctl -D " + data + " -l " + log + " -w -t 20 -o '-k " + data + " -p " +
                                      std::to_string(port) + " -c listen_addresses=127.0.0.1 -c fsync=on' start >/dev/null 2>&1";
            up = run(start);
        }
        if (!up) error = "pg_ctl start failed: " + slurp(log);
    }
    ~Cluster() {
        if (up) run(bin + "/pg_ctl -D " + data + " -m fast -w stop >/dev/null 2>&1");
    }
    bool run(const std::string& cmd) const {
        const std::string full = prefix.empty() ? cmd : prefix + "\"" + cmd + "\"";
        return std::system(full.c_str()) == 0;
    }
    std::string url() const { return "postgresql://dw@127.0.0.1:" + std::to_string(port) + "/postgres"; }
};

}  // namespace

TEST(ScoreServerPostgres, TwoServersShareOneTable) {
    const std::string bin = postgresBin();
    if (bin.empty()) GTEST_SKIP() << "PostgreSQL's server binaries are not installed (Debian package postgresql)";
    Cluster pg(bin);
    ASSERT_TRUE(pg.up) << pg.error;

    ScratchDir d;
    auto c = plainConfig(d);
    c.database = pg.url();
    // Both servers are declared after the cluster, so they end before it stops.
    Running a(c), b(c);
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    auto post = [](int port, const std::string& form) {
        return ask(port, request("POST", "/duskward/PHP/postScore.php?", form)).body;
    };

    EXPECT_EQ(post(a.port, postForm("ana", "12", "3")), "done");
    EXPECT_EQ(fetchTable(b.port), "ana\t12\t3\n") << "a post on one server is in the other's next answer";
    EXPECT_EQ(post(b.port, postForm("ana", "12", "3")), "done");
    EXPECT_EQ(fetchTable(a.port), "ana\t12\t3\n") << "the repeat on the other server was stored once";

    // Concurrent posts on both servers: every one answered, every one stored.
    std::vector<std::future<std::string>> posts;
    // Odd numbers go to one server and even ones to the other. Scores run from 100 to 139, so p39
    // must lead, and with "ana" there are 41 rows.
    for (int i = 0; i < 40; ++i)
        posts.push_back(std::async(std::launch::async, [&, i] {
            return post(i % 2 ? a.port : b.port, postForm("p" + std::to_string(i), std::to_string(100 + i), "1"));
        }));
    for (auto& p : posts) EXPECT_EQ(p.get(), "done");
    const std::string table = fetchTable(a.port);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 41);
    EXPECT_EQ(table.substr(0, table.find('\n')), "p39\t139\t1");
    EXPECT_EQ(fetchTable(b.port, 3), "p39\t139\t1\np38\t138\t1\np37\t137\t1\n");

    // The moderation command on the same database.
    std::ostringstream out, err;
    // Stored as "ana", banned as "ANA" and refused as "Ana": names match without regard to case on
    // this backend too.
    EXPECT_EQ(dw::scoreserver::runModeration(c, {"ban", "ANA"}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "banned \"ANA\"; removed 1 rows\n");
    EXPECT_EQ(ask(b.port, request("POST", "/duskward/PHP/postScore.php?", postForm("Ana", "13", "3"))).status, 403);
    const std::string after = fetchTable(a.port);
    EXPECT_EQ(after.find("ana\t"), std::string::npos);
    EXPECT_EQ(ask(a.port, request("GET", "/health", "")).body, "ok\n");
}

// Three servers on one PostgreSQL, the client going round them as a load
// balancer would, under a storm of posts while one server after another is
// killed (-9) and started again: every post answered "done" is stored once,
// and within a second every server shows it.
TEST(ScoreServerPostgres, ThreeServersKeepEveryDoneThroughKills) {
    const std::string bin = postgresBin();
    if (bin.empty()) GTEST_SKIP() << "PostgreSQL's server binaries are not installed (Debian package postgresql)";
    Cluster pg(bin);
    ASSERT_TRUE(pg.up) << pg.error;
    ScratchDir d;
    const std::vector<std::string> args = {"--database", pg.url(), "--http-port", "0", "--post-rate", "0",
                                           "--access-log", "off", "--threads", "2"};
    constexpr int kServers = 3;
    std::vector<std::unique_ptr<ServerProcess>> servers(kServers);
    std::array<std::atomic<int>, kServers> ports{};
    int generation = 0;
    auto startServer = [&](int i, int port) {
        auto a = args;
        a[3] = std::to_string(port);
        servers[i] = std::make_unique<ServerProcess>(d, a, kSecret, "s" + std::to_string(i) + "-" + std::to_string(generation++));
        if (!servers[i]->ready()) return false;
        ports[i] = servers[i]->httpPort;
        return true;
    };
    for (int i = 0; i < kServers; ++i) ASSERT_TRUE(startServer(i, 0)) << slurp(servers[i]->err);

    std::mutex m;
    std::map<std::string, int> done;  // name -> score, answered "done"
    std::atomic<int> best{-1};        // the highest score answered "done"
    std::atomic<bool> storming{true};
    std::atomic<int> next{0}, failedTries{0};
    auto post = [](int port, const std::string& form) {
        return ask(port, request("POST", "/duskward/PHP/postScore.php?", form)).body;
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            for (int turn = c; storming; ++turn) {
                // Scores rise, so the newest post is at the top of every table.
                const int score = next.fetch_add(1);
                const std::string name = "p" + std::to_string(score);
                const std::string form = postForm(name, std::to_string(score), "1");
                // Until one answers "done", as the game would retry.
                for (int tries = 0; tries < 50; ++tries) {
                    if (post(ports[(turn + tries) % kServers], form) == "done") {
                        std::lock_guard lock(m);
                        done[name] = score;
                        int b = best;
                        while (b < score && !best.compare_exchange_weak(b, score)) {}
                        break;
                    }
                    ++failedTries;
                }
            }
        });
    // Within a second of an answer, every server's top row is at least as new.
    std::atomic<int> lateViews{0}, views{0};
    std::thread watcher([&] {
        while (storming) {
            const int seen = best;
            const auto asked = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            for (int i = 0; i < kServers; ++i) {
                bool ok = false;
                while (!ok && std::chrono::steady_clock::now() - asked < std::chrono::seconds(1)) {
                    const std::string top = fetchTable(ports[i], 1);
                    const size_t tab = top.find('\t');
                    ok = seen < 0 || (tab != std::string::npos && std::stoi(top.substr(tab + 1)) >= seen);
                    if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                ++views;
                if (!ok) ++lateViews;  // a server killed just now counts too: rare, bounded below
            }
        }
    });
    for (int round = 0; round < kServers; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const int port = ports[round];
        kill(servers[round]->pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Another process may have taken the port meanwhile: then the balancer
        // learns a new one, as it would of a replacement machine.
        if (!startServer(round, port) && !startServer(round, 0)) {
            storming = false;
            for (auto& t : clients) t.join();
            watcher.join();
            FAIL() << slurp(servers[round]->err);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    storming = false;
    for (auto& t : clients) t.join();
    watcher.join();

    ASSERT_GT(done.size(), 100u);
    std::printf("%zu done, %d failed tries, %d late views of %d\n", done.size(), failedTries.load(), lateViews.load(), views.load());
    EXPECT_GT(failedTries.load(), 0) << "the kills did cut posts short";
    std::ostringstream out, err;
    auto c = plainConfig(d);
    c.database = pg.url();
    ASSERT_EQ(dw::scoreserver::runModeration(c, {"list", "1000000"}, out, err), 0) << err.str();
    std::map<std::string, int> stored;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string id, time, name;
        f >> id >> time >> name;
        ++stored[name];
    }
    int missing = 0, doubled = 0;
    for (const auto& [name, score] : done) {
        missing += stored[name] == 0;
        doubled += stored[name] > 1;
    }
    EXPECT_EQ(missing, 0) << "of " << done.size() << " answered done";
    EXPECT_EQ(doubled, 0);
    // A view of a server that was being killed at that moment may miss; the
    // others may not.
    EXPECT_LE(lateViews.load(), kServers) << "of " << views.load();
    for (int i = 0; i < kServers; ++i)
        EXPECT_EQ(fetchTable(ports[i], 1).substr(0, fetchTable(ports[i], 1).find('\t')), "p" + std::to_string(best.load()));
}
