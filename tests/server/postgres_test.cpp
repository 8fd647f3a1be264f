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

    // Creates and starts the cluster. A failure is left in `error` with `up` still false, so the
    // test can report it.
    explicit Cluster(std::string binDir) : bin(std::move(binDir)) {
        data = d.path("pg");
        log = d.path("pg.log");
        port = freePort();
        if (geteuid() == 0) {
            // "nobody" has to enter this folder and create the cluster and the logs in it.
            fs::permissions(d.dir, fs::perms::all, fs::perm_options::add);
            prefix = "su nobody -s /bin/sh -c ";
        }
        // Trust authentication with "dw" as the superuser is what lets url() connect without a
        // password.
        const std::string init = bin + "/initdb -D " + data + " -A trust -U dw -E UTF8 --no-sync >" + d.path("init.log") + " 2>&1";
        if (!run(init)) {
            error = "initdb failed";
            return;
        }
        // -w waits until the server takes connections, for at most 20 s. The socket is put in the
        // data folder, so the system's socket folder need not be writable.
        const std::string start = bin + "/pg_ctl -D " + data + " -l " + log + " -w -t 20 -o '-k " + data + " -p " +
                                  std::to_string(port) + " -c listen_addresses=127.0.0.1 -c fsync=on' start >/dev/null 2>&1";
        up = run(start);
        if (!up) error = "pg_ctl start failed";
    }
    ~Cluster() {
        if (up) run(bin + "/pg_ctl -D " + data + " -m fast -w stop >/dev/null 2>&1");
    }
    // As root the command is wrapped in double quotes for su, so commands passed in may use single
    // quotes only. The redirections are inside the quotes and thus also done as "nobody".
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
