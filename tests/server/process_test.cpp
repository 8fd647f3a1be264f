// The server binary itself: its command line, a second instance on a taken
// port, SIGTERM, SIGHUP and kill -9.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pwd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "server_support.h"

using namespace svtest;
using namespace std::chrono_literals;

namespace {

std::string dbArg(const ScratchDir& d) { return "--database=" + d.path("scores.sqlite"); }

}  // namespace

TEST(ScoreServerProcess, TheCommandLineRefusesWhatItCannotServe) {
    ScratchDir d;
    {
        // Runs without a secret, so the help must come before the settings are checked.
        ServerProcess help(d, {"--help"}, "", "help");
        EXPECT_EQ(help.wait(5), 0);
        const std::string text = slurp(help.out);
        for (const char* word : {"--http-port", "--max-headers", "--post-rate", "--cors-origins", "moderate", "SIGHUP"})
            EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    // Where the secret is the fault the port is a valid 0, and where the port or host is the fault
    // the secret is valid, so each message has one cause.
    struct Case {
        std::vector<std::string> args;
        std::string secret, message;
    } cases[] = {
        {{"--http-port", "70000"}, kSecret, "port number"},
        {{"--http-port", "abc"}, kSecret, "port number"},
        {{"--http-port", "0"}, "12345", "six decimal digits"},
        {{"--http-port", "0"}, "", "no secret"},
        {{"--http-port", "0"}, "000000", "public default"},
        {{"--http-port", "0", "--http-host", "0.0.0.0"}, kSecret, "loopback only"},
    };
    int i = 0;
    for (auto& c : cases) {
        c.args.push_back(dbArg(d));
        ServerProcess p(d, c.args, c.secret, "bad" + std::to_string(i++));
        // 2 stands for settings that are refused; a port that cannot be taken, below, gives 1.
        EXPECT_EQ(p.wait(5), 2) << c.message;
        EXPECT_NE(slurp(p.err).find(c.message), std::string::npos) << slurp(p.err);
        EXPECT_EQ(slurp(p.err).find(kSecret), std::string::npos) << "never the secret";
    }

    ServerProcess local(d, {"--http-port", "0", "--allow-default-secret", dbArg(d)}, "", "local");
    ASSERT_TRUE(local.ready()) << slurp(local.err);
    // Its settings are valid, so it gets as far as opening the port, which the first server still
    // holds.
    ServerProcess second(d, {"--http-port", std::to_string(local.httpPort), dbArg(d)}, kSecret, "second");
    EXPECT_EQ(second.wait(5), 1);
    EXPECT_NE(slurp(second.err).find("already in use"), std::string::npos) << slurp(second.err);
}

TEST(ScoreServerProcess, SigtermAnswersWhatIsInFlightAndEndsWithinFiveSeconds) {
    ScratchDir d;
    ServerProcess p(d, {"--http-port", "0", dbArg(d), "--access-log", d.path("access.log")});
    ASSERT_TRUE(p.ready()) << slurp(p.err);
    ASSERT_EQ(ask(p.httpPort, request("POST", "/duskward/PHP/postScore.php?", postForm("before", "5", "1"))).body, "done");

    std::vector<std::unique_ptr<Conn>> idle, slow;
    for (int i = 0; i < 50; ++i) idle.push_back(std::make_unique<Conn>(p.httpPort));
    for (int i = 0; i < 5; ++i) {
        slow.push_back(std::make_unique<Conn>(p.httpPort));
        slow.back()->send("POST /duskward/PHP/getHighscore.php HTTP/1.1\r\nX-Slow: ");
    }
    // A post held up by another writer is in flight when the signal comes.
    WriteLock lock(d.path("scores.sqlite"));
    Conn inFlight(p.httpPort);
    inFlight.send(request("POST", "/duskward/PHP/postScore.php?", postForm("during", "6", "1")));
    std::this_thread::sleep_for(200ms);
    const auto sent = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    for (auto& c : idle) EXPECT_TRUE(c->closedByPeer(1)) << "idle connections go at once";
    std::this_thread::sleep_for(500ms);
    lock.release();
    const auto replies = parseReplies(inFlight.receiveUntilClosed(4));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].body, "done");
    EXPECT_EQ(replies[0].headers.at("connection"), "close");
    EXPECT_EQ(p.wait(6), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s) << "slow clients do not hold it up";

    const std::string logs = slurp(d.path("access.log")) + slurp(p.err);
    EXPECT_NE(logs.find("\"POST /duskward/PHP/postScore.php HTTP/1.1\" 200"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(kSecret), std::string::npos);
    EXPECT_EQ(logs.find("hash="), std::string::npos) << "no request body in the log";

    // The database file alone, as a backup of it would be: every row is in it,
    // none only in the write-ahead log beside it. Neither it nor the log is
    // readable by others.
    namespace fs = std::filesystem;
    for (const char* f : {"scores.sqlite", "access.log"})
        EXPECT_EQ(fs::status(d.path(f)).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << f;
    fs::create_directory(d.path("backup"));
    fs::copy_file(d.path("scores.sqlite"), d.path("backup/scores.sqlite"));
    sqlite3* db = nullptr;
    sqlite3_open(d.path("backup/scores.sqlite").c_str(), &db);
    int n = 0;
    sqlite3_exec(db, "SELECT count(*) FROM scores", [](void* out, int, char** v, char**) {
        *static_cast<int*>(out) = std::atoi(v[0]);
        return 0;
    }, &n, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(n, 2);
}

TEST(ScoreServerProcess, SighupLoadsTheNewCertificate) {
    ScratchDir d;
    const std::string cert = d.path("s.crt"), key = d.path("s.key");
    ASSERT_TRUE(d.makeCertificate(cert, key));
    // makeCertificate writes over the same files below, so the first certificate is kept as a copy
    // to test against later.
    std::filesystem::copy_file(cert, d.path("old.crt"));
    ServerProcess p(d, {"--port", "0", "--cert", cert, "--key", key, dbArg(d)});
    ASSERT_TRUE(p.ready()) << slurp(p.err);
    // Trusts only the given certificate file, so a fetch succeeds only if the server presents a
    // certificate that this file vouches for. That shows which one is in use.
    auto fetchWith = [&](const std::string& ca) {
        httplib::SSLClient c("127.0.0.1", p.tlsPort);
        c.set_ca_cert_path(ca.c_str());
        c.enable_server_certificate_verification(true);
        c.set_connection_timeout(2, 0);
        auto r = c.Post("/duskward/PHP/getHighscore.php", "limit=1", "application/x-www-form-urlencoded");
        return r && r->status == 200;
    };
    EXPECT_TRUE(fetchWith(d.path("old.crt")));
    ASSERT_TRUE(d.makeCertificate(cert, key));
    p.signal(SIGHUP);
    bool renewed = false;
    // The signal returns before the reload is done, so the fetch is retried up to 100 times, 20 ms
    // apart. The assignment inside the condition is intended.
    for (int i = 0; i < 100 && !(renewed = fetchWith(cert)); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(renewed);
    // A client that trusts only the old certificate must now fail, which shows that it is no
    // longer served.
    EXPECT_FALSE(fetchWith(d.path("old.crt")));

    // Only the key is spoiled. The certificate file stays as it was, so it can still be used to
    // recognise the pair the server keeps in memory.
    std::ofstream(key) << "not a key";
    p.signal(SIGHUP);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(fetchWith(cert)) << "a bad reload keeps the certificate it had";
    EXPECT_NE(slurp(p.err).find("not reloaded"), std::string::npos);
}

TEST(ScoreServerProcess, KillNineLosesNoPostItAnsweredDone) {
    ScratchDir d;
    // All posters share one address and post as fast as they can, so the rate limit is set to 0 to
    // keep it out of the way.
    ServerProcess p(d, {"--http-port", "0", dbArg(d), "--access-log", "off", "--post-rate", "0"});
    ASSERT_TRUE(p.ready()) << slurp(p.err);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t)
        posters.emplace_back([&, t] {
            Conn c(p.httpPort);
            for (int i = 0; !stop; ++i) {
                // Thread number and counter make each name unique, so that later every
                // acknowledged name must be found exactly once.
                const std::string name = "k" + std::to_string(t) + "-" + std::to_string(i);
                if (!c.send(request("POST", "/duskward/PHP/postScore.php?", postForm(name, std::to_string(i), "1")))) return;
                const auto r = parseReplies(c.receive(2));
                if (r.empty()) return;
                // Only a name whose "done" has arrived is recorded. A post cut off by the kill may
                // or may not be in the database, and either is allowed.
                if (r[0].body == "done") {
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(name);
                }
            }
        });
    // Posts go on until the log has been copied into the database file on the
    // server's second connection at least once, so the kill may land during a
    // copy as well as during a commit.
    bool copied = false;
    for (const auto until = std::chrono::steady_clock::now() + 10s; !copied && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
        const std::string metrics = ask(p.httpPort, request("GET", "/metrics", "")).body;
        const std::string line = "duskward_checkpoint_duration_seconds_count{thread=\"background\"} ";
        const size_t at = metrics.find(line);
        // Compares the digit together with the newline, so "0" means no copy yet while a count
        // such as 10 passes.
        copied = at != std::string::npos && metrics.compare(at + line.size(), 2, "0\n") != 0;
    }
    EXPECT_TRUE(copied) << "no copy of the log in 10 s of posts";
    std::this_thread::sleep_for(300ms);
    p.signal(SIGKILL);
    EXPECT_EQ(p.wait(5), 128 + SIGKILL);
    // The kill already breaks the posters' connections; the flag stops a thread that is just
    // between two posts. After the joins the list can be read without the mutex.
    stop = true;
    for (auto& t : posters) t.join();
    ASSERT_GT(acknowledged.size(), 50u);

    sqlite3* db = nullptr;
    // Opening the file and reading it makes SQLite recover what the killed server left in its log,
    // so this checks the state a restart would find.
    ASSERT_EQ(sqlite3_open(d.path("scores.sqlite").c_str(), &db), SQLITE_OK);
    std::string integrity;
    sqlite3_exec(db, "PRAGMA integrity_check", [](void* out, int, char** v, char**) {
        *static_cast<std::string*>(out) = v[0];
        return 0;
    }, &integrity, nullptr);
    EXPECT_EQ(integrity, "ok");
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM scores WHERE name = ?1", -1, &find, nullptr);
    size_t missing = 0;
    for (const auto& name : acknowledged) {
        // A statement that has been stepped must be reset before it takes a new value, or the bind
        // fails and the old name is looked up again.
        sqlite3_reset(find);
        sqlite3_bind_text(find, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        // Anything but exactly 1 counts as missing, so a post stored twice is caught as well as a
        // lost one.
        if (sqlite3_step(find) != SQLITE_ROW || sqlite3_column_int(find, 0) != 1) ++missing;
    }
    sqlite3_finalize(find);
    sqlite3_close(db);
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged posts";

    ServerProcess again(d, {"--http-port", "0", dbArg(d)}, kSecret, "again");
    ASSERT_TRUE(again.ready()) << slurp(again.err);
    const std::string table = fetchTable(again.httpPort);
    // The answer shows 100 rows at most: after 2000 acknowledged posts the restarted server still
    // returns 100.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), static_cast<long>(std::min<size_t>(acknowledged.size(), 100)));
}

TEST(ScoreServerProcess, WhatAnOperatorSees) {
    ScratchDir d;
    {
        ServerProcess v(d, {"--version"}, "", "version");
        EXPECT_EQ(v.wait(5), 0);
        EXPECT_EQ(slurp(v.out).rfind("duskward-score-server ", 0), 0u) << slurp(v.out);
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool onlyAsRoot = false;
    } cases[] = {
        {{"--http-port", "0", "--database", "postgresql://dw:hunter2@127.0.0.1:1/x"}, "holds a password"},
        {{"--http-port", "0", "--database", "postgresql://dw@127.0.0.1:1/x?password=hunter2"}, "holds a password"},
        {{"--http-port", "0", "--as-started", dbArg(d)}, "refusing to serve as root", true},
        {{"--http-port", "0", "--user", "no-such-user-here", dbArg(d)}, "no such user", true},
    };
    int i = 0;
    for (auto& c : cases) {
        if (c.onlyAsRoot && geteuid() != 0) continue;
        ServerProcess p(d, c.args, kSecret, "op" + std::to_string(i++));
        EXPECT_NE(p.wait(5), 0) << c.message;
        EXPECT_NE(slurp(p.err).find(c.message), std::string::npos) << slurp(p.err);
        EXPECT_EQ(slurp(p.err).find("hunter2"), std::string::npos) << "never the password";
    }

    // A secret others can read is served, with a warning; a host name is a host.
    const std::string secret = d.path("secret");
    std::ofstream(secret) << kSecret << "\n";
    std::filesystem::permissions(secret, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    ServerProcess warned(d, {"--http-port", "0", "--http-host", "localhost", "--secret-file", secret, dbArg(d)}, "", "warned");
    ASSERT_TRUE(warned.ready()) << slurp(warned.err);
    EXPECT_NE(slurp(warned.err).find("everyone may read it"), std::string::npos) << slurp(warned.err);
    EXPECT_EQ(ask(warned.httpPort, request("GET", "/health", "")).body, "ok\n");
    const std::string metrics = ask(warned.httpPort, request("GET", "/metrics", "")).body;
    for (const char* name : {"process_resident_memory_bytes ", "process_open_fds ", "duskward_uptime_seconds ",
                             "duskward_connection_memory_bytes ", "duskward_log_lines_dropped_total 0"})
        EXPECT_NE(metrics.find(name), std::string::npos) << name;

    if (geteuid() == 0) {
        // Started as root, told to drop: it listens, then serves as that user.
        std::filesystem::permissions(d.dir, std::filesystem::perms::all, std::filesystem::perm_options::add);
        ServerProcess dropped(d, {"--http-port", "0", "--user", "nobody", "--database=" + d.path("dropped.sqlite")},
                              kSecret, "dropped");
        ASSERT_TRUE(dropped.ready()) << slurp(dropped.err);
        const std::string status = slurp("/proc/" + std::to_string(dropped.pid) + "/status");
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        EXPECT_NE(status.find("Uid:\t" + std::to_string(nobody->pw_uid) + "\t" + std::to_string(nobody->pw_uid)),
                  std::string::npos) << status;
        EXPECT_EQ(ask(dropped.httpPort, request("POST", "/duskward/PHP/postScore.php?", postForm("ana", "5", "1"))).body, "done");
        EXPECT_EQ(fetchTable(dropped.httpPort), "ana\t5\t1\n");
    }
}

// A restart refuses nothing when the listening socket outlives the server
// (systemd's socket activation): the new server takes it up before the old
// one is stopped, and the old one's /health says "draining" meanwhile.
TEST(ScoreServerProcess, ARestartWithAHandedOverSocketRefusesNothing) {
    ScratchDir d;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 128), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    const std::vector<std::string> args = {"--http-port", "0", "--drain-notice", "0.5", dbArg(d)};

    auto old = std::make_unique<ServerProcess>(d, args, kSecret, "old", fd);
    ASSERT_TRUE(old->ready()) << slurp(old->err);
    EXPECT_EQ(old->httpPort, port);
    std::atomic<bool> running{true};
    std::atomic<int> answered{0}, failed{0}, draining{0};
    std::thread client([&] {
        while (running) {
            const Reply r = ask(port, request("GET", "/health", ""));
            if (r.status == 200) ++answered;
            else if (r.status == 503 && r.body == "draining\n") ++draining;
            else ++failed;
        }
    });
    std::this_thread::sleep_for(200ms);
    ServerProcess next(d, args, kSecret, "next", fd);
    ASSERT_TRUE(next.ready()) << slurp(next.err);
    old->signal(SIGTERM);
    EXPECT_EQ(old->wait(6), 0);
    std::this_thread::sleep_for(300ms);
    running = false;
    client.join();
    ::close(fd);
    EXPECT_EQ(failed.load(), 0) << answered.load() << " answered";
    EXPECT_GT(draining.load(), 0);
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(ask(next.httpPort, request("GET", "/health", "")).body, "ok\n");
}
