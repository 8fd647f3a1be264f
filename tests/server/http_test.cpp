// The score server over real loopback connections: what it answers to good and
// bad input, how it reads requests (pipelining, HTTP/1.0, limits, deadlines),
// and what it does under floods and abuse.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "server/moderation.h"
#include "server_support.h"

namespace ss = dw::scoreserver;
using namespace svtest;
using namespace std::chrono_literals;

namespace {

// Some requests below add a "?" to this path and some do not; both forms must reach the same
// endpoint.
const std::string kPost = "/duskward/PHP/postScore.php";
const std::string kFetch = "/duskward/PHP/getHighscore.php";

// Posts a form from the given source address. The server counts connections and posts per address,
// so a test picks another loopback address to appear as another client.
Reply post(int port, const std::string& form, const std::string& from = "127.0.0.1",
           const std::vector<std::string>& headers = {}) {
    return ask(port, request("POST", kPost + "?", form, headers), from);
}

// Every row of the answer ends in a newline, the last one too, so newlines count rows and an empty
// table gives 0.
int rows(const std::string& table) { return static_cast<int>(std::count(table.begin(), table.end(), '\n')); }

}  // namespace

TEST(ScoreServerHttp, TheBadInputTable) {
    ScratchDir d;
    Running s(plainConfig(d));
    ASSERT_GT(s.port, 0);
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        std::string body;
    } cases[] = {
        {"a good post", request("POST", kPost + "?", postForm("ana", "12", "3")), 200, "done"},
        {"wrong hash", request("POST", kPost, postForm("ana", "12", "3", "999999")), 403, "bad hash"},
        {"missing hash", request("POST", kPost, "name=ana&score=12&score2=3"), 403, "bad hash"},
        {"score out of range", request("POST", kPost, postForm("ana", "99999999999", "3")), 400, "bad score"},
        {"score not decimal", request("POST", kPost, postForm("ana", "0x10", "3")), 400, "bad score"},
        {"extra not decimal", request("POST", kPost, postForm("ana", "10", "three")), 400, "bad score"},
        {"10 kB name", request("POST", kPost, postForm(std::string(10000, 'n'), "5", "1")), 200, "done"},
        {"control characters", request("POST", kPost, postForm(std::string("c\0t\x1B", 4) + "rl", "6", "1")), 200, "done"},
        {"invalid UTF-8", request("POST", kPost, postForm("bad\xC3(", "7", "1")), 200, "done"},
        {"SQL text", request("POST", kPost, postForm("x'); DROP TABLE scores;--", "8", "2")), 200, "done"},
        {"unknown path", request("POST", "/duskward/PHP/other.php", "a=1"), 404, "not found"},
        {"path traversal", request("GET", "/../../etc/passwd", ""), 404, "not found"},
        {"GET a score path", request("GET", kFetch, ""), 405, "method not allowed"},
        {"PUT", request("PUT", kPost, postForm("ana", "12", "3")), 405, "method not allowed"},
        {"DELETE", request("DELETE", kFetch, ""), 405, "method not allowed"},
        {"made-up method", request("BREW", kFetch, ""), 405, "method not allowed"},
        {"not HTTP", "hello\r\n\r\n", 400, "bad request"},
        {"HTTP/2 request line", request("POST", kFetch, "limit=1", {}, "HTTP/2.0"), 505, "HTTP version not supported"},
    };
    for (const auto& c : cases) {
        const Reply r = ask(s.port, c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
    }
    const std::string table = fetchTable(s.port);
    EXPECT_EQ(table, "ana\t12\t3\nx'); DROP TABLE scores;--\t8\t2\nbad\xEF\xBF\xBD(\t7\t1\nc t rl\t6\t1\n" +
                         std::string(64, 'n') + "\t5\t1\n");

    const std::pair<std::string, int> limits[] = {{"0", 1}, {"-5", 1}, {"100000", 5}, {"abc", 5}, {"2", 2}};
    for (const auto& [limit, expected] : limits)
        EXPECT_EQ(rows(ask(s.port, request("POST", kFetch, "limit=" + limit)).body), expected) << limit;
    EXPECT_EQ(rows(ask(s.port, request("POST", kFetch, "")).body), 5) << "no limit: the whole table";
}

// Requests a lenient parser would take but a strict server refuses, each with
// the status it gets; the well-formed neighbours of each still pass.
TEST(ScoreServerHttp, TheStrictHeaderTable) {
    ScratchDir d;
    Running s(plainConfig(d));
    ASSERT_GT(s.port, 0);
    const std::string fetch = "POST " + kFetch + " HTTP/1.1\r\n";
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const struct Case {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"HTTP/1.1 without Host", fetch + form + "Content-Length: 7\r\n\r\nlimit=1", 400},
        {"the same after an empty line", "\r\n" + fetch + form + "Content-Length: 7\r\n\r\nlimit=1", 400},
        {"two Host fields", fetch + "Host: a\r\nHost: b\r\n" + form + "Content-Length: 7\r\n\r\nlimit=1", 400},
        {"a folded field", fetch + "Host: a\r\nX-Long: one\r\n two\r\nContent-Length: 7\r\n\r\nlimit=1", 400},
        {"bare LF lines", "POST " + kFetch + " HTTP/1.1\nHost: a\nContent-Length: 7\n\nlimit=1", 400},
        {"a bare LF in one line", fetch + "Host: a\nContent-Length: 7\r\n\r\nlimit=1", 400},
        {"a Content-Length list", fetch + "Host: a\r\nContent-Length: 7, 7\r\n\r\nlimit=1", 400},
        {"two Content-Lengths", fetch + "Host: a\r\nContent-Length: 7\r\nContent-Length: 7\r\n\r\nlimit=1", 400},
        {"a signed Content-Length", fetch + "Host: a\r\nContent-Length: +7\r\n\r\nlimit=1", 400},
        {"a transfer-coding list", fetch + "Host: a\r\nTransfer-Encoding: chunked, identity\r\n\r\n7\r\nlimit=1\r\n0\r\n\r\n", 501},
        {"an unknown transfer coding", fetch + "Host: a\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"chunked alone", fetch + "Host: a\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nlimit=1\r\n0\r\n\r\n", 200},
        {"HTTP/1.0 needs no Host", "POST " + kFetch + " HTTP/1.0\r\nContent-Length: 7\r\n\r\nlimit=1", 200},
        {"one Host, any case", fetch + "hOsT: a\r\nContent-Length: 7\r\n\r\nlimit=1", 200},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(s.port, c.bytes).status, c.status) << c.what;

    // The fields of a post come from its body: in the query string they are
    // not read (no score).
    EXPECT_EQ(ask(s.port, request("POST", kPost + "?" + postForm("ana", "12", "3"), "")).body, "bad score");
    EXPECT_EQ(fetchTable(s.port), "");
}

// Clients that send far more than the body limit all read the refusal (the
// rest of their body is read and dropped), none gets a reset.
TEST(ScoreServerHttp, EveryClientOfAHugeBodyReadsThe413) {
    ScratchDir d;
    Running s(plainConfig(d));
    const std::string big = request("POST", kPost, std::string(10 << 20, 'x'));
    std::vector<std::future<int>> clients;
    for (int i = 0; i < 50; ++i)
        clients.push_back(std::async(std::launch::async, [&] {
            Conn c(s.port);
            c.send(big);
            const auto replies = parseReplies(c.receiveUntilClosed(10));
            return replies.empty() ? 0 : replies[0].status;
        }));
    int read = 0;
    for (auto& c : clients) read += c.get() == 413;
    EXPECT_EQ(read, 50);
}

TEST(ScoreServerHttp, PipelinedRequestsAreAnsweredInOrderAndHttp10As10) {
    ScratchDir d;
    Running s(plainConfig(d));
    Conn c(s.port);
    // All four requests go out in one send, before any answer is read. Each fetch sits right
    // behind a post, so its rows show whether the requests were handled in the order they were
    // sent.
    ASSERT_TRUE(c.send(request("POST", kPost, postForm("p1", "30", "1")) + request("POST", kFetch, "limit=5") +
                       request("POST", kPost, postForm("p2", "40", "2")) + request("POST", kFetch, "limit=5")));
    std::string raw;
    // Replies may arrive in pieces, so the bytes are collected and parsed again until four are
    // complete, for at most 40 waits of 0.1 s.
    for (int i = 0; i < 40 && parseReplies(raw).size() < 4; ++i) raw += c.receive(0.1);
    const auto replies = parseReplies(raw);
    ASSERT_EQ(replies.size(), 4u) << raw;
    EXPECT_EQ(replies[0].body, "done");
    EXPECT_EQ(replies[1].body, "p1\t30\t1\n") << "the fetch sees the post before it";
    EXPECT_EQ(replies[2].body, "done");
    EXPECT_EQ(replies[3].body, "p2\t40\t2\np1\t30\t1\n");
    for (const auto& r : replies) EXPECT_EQ(r.version, "HTTP/1.1");

    // Answers to pipelined requests leave together, but never wait for the
    // rest of a request that is still arriving behind them.
    Conn split(s.port);
    const std::string next = request("POST", kPost, postForm("p3", "10", "3"));
    // The 4 steps over the blank line's "\r\n\r\n", which makes this the offset of the first body
    // byte.
    const size_t headerEnd = next.find("\r\n\r\n") + 4;
    // Three places to break off the second request: inside its headers, after the headers with no
    // body yet, and one byte short of the end. Each time the complete fetch in front must be
    // answered before the rest is sent.
    for (size_t cut : {headerEnd / 2, headerEnd, next.size() - 1}) {
        ASSERT_TRUE(split.send(request("POST", kFetch, "limit=1") + next.substr(0, cut)));
        auto got = parseReplies(split.receive(2));
        ASSERT_EQ(got.size(), 1u) << "the rest of the next request held back after byte " << cut;
        // The top row stays p2 with 40 in all three rounds, since p3 scores only 10. From the
        // second round on the p3 post is a repeat, which is also answered "done".
        EXPECT_EQ(got[0].body, "p2\t40\t2\n");
        ASSERT_TRUE(split.send(next.substr(cut)));
        got = parseReplies(split.receive(2));
        ASSERT_EQ(got.size(), 1u) << cut;
        EXPECT_EQ(got[0].body, "done");
    }

    Conn old(s.port);
    old.send(request("POST", kFetch, "limit=1", {}, "HTTP/1.0"));
    const auto closed = parseReplies(old.receiveUntilClosed(2));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].version, "HTTP/1.0");
    EXPECT_EQ(closed[0].body, "p2\t40\t2\n");
    EXPECT_TRUE(old.closedByPeer(0.5)) << "HTTP/1.0 closes unless asked to keep alive";

    Conn kept(s.port);
    kept.send(request("POST", kFetch, "limit=1", {"Connection: keep-alive"}, "HTTP/1.0"));
    const auto first = parseReplies(kept.receive(2));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].headers.at("connection"), "keep-alive");
    // The second request does not ask for keep-alive, so the same connection has to end after its
    // answer. The wish counts per request, not once for the connection.
    kept.send(request("POST", kFetch, "limit=1", {}, "HTTP/1.0"));
    EXPECT_EQ(parseReplies(kept.receiveUntilClosed(2)).size(), 1u);
}

TEST(ScoreServerHttp, HeaderLimitsEndTheConnectionEarly) {
    ScratchDir d;
    Running s(plainConfig(d));
    std::vector<std::string> many;
    // These 65 fields are tiny, so their number is what trips the limit; the next request has one
    // field of 9000 bytes, so there it is the size. Both answer 431, and only the body tells them
    // apart.
    for (int i = 0; i < 65; ++i) many.push_back("X-" + std::to_string(i) + ": a");
    Reply r = ask(s.port, request("POST", kFetch, "limit=1", many));
    EXPECT_EQ(r.status, 431);
    EXPECT_EQ(r.body, "too many header fields");
    r = ask(s.port, request("POST", kFetch, "limit=1", {"X-Big: " + std::string(9000, 'b')}));
    EXPECT_EQ(r.status, 431);
    EXPECT_EQ(r.body, "header too large");

    // A request of endless small headers is refused once it passes the header
    // limit and its connection ends (what it holds is bounded by that limit;
    // bench/server measures the memory under a flood).
    Conn flood(s.port);
    // A request line with no blank line to follow, so the server never sees the end of the
    // headers.
    flood.send("POST " + kFetch + " HTTP/1.1\r\n");
    // 1000 lines of 5 bytes, 5000 bytes a chunk.
    const std::string chunk = [] {
        std::string c;
        for (int i = 0; i < 1000; ++i) c += "a:b\r\n";
        return c;
    }();
    size_t sent = 0;
    std::string answer;
    // Ends on an answer, on a failed send, or after 3 MiB. The short receive after every chunk
    // lets the test notice the refusal while it is still sending.
    while (sent < (3u << 20) && answer.empty() && flood.send(chunk)) {
        sent += chunk.size();
        answer = flood.receive(0.001);
    }
    // The send can fail before the answer has been read, so it gets one more second.
    if (answer.empty()) answer = flood.receive(1);
    ASSERT_FALSE(parseReplies(answer).empty()) << "sent " << sent;
    // Only the status is checked, because the flood breaks both the count and the size limit and
    // either may be noticed first.
    EXPECT_EQ(parseReplies(answer)[0].status, 431);
    EXPECT_TRUE(flood.closedByPeer(2)) << "and the connection ends";
    EXPECT_EQ(fetchTable(s.port, 1), "") << "and keeps serving";
}

// A refused connection reads its client's rest for a moment before closing,
// holding all its memory meanwhile; a flood of refusals must not pile them up.
TEST(ScoreServerHttp, RefusedConnectionsLingerOnlyAFewAtOnce) {
    ScratchDir d;
    auto c = plainConfig(d);
    c.maxLingering = 4;
    Running s(c);
    // Reads the gauge from the metrics text, or gives -1 if it is missing. The leading newline
    // ties the match to the start of a line, so a comment line naming the metric is not taken for
    // its value. 32 is the length of the searched text, newline and trailing space included, and
    // must change with it.
    auto lingering = [&] {
        const Reply m = ask(s.port, request("GET", "/metrics", ""));
        const size_t at = m.body.find("\nduskward_connections_lingering ");
        return at == std::string::npos ? -1 : std::stoi(m.body.substr(at + 32));
    };
    std::vector<std::unique_ptr<Conn>> refused;
    int answered = 0;
    // Twelve refusals against four places, so the cap is reached if clients that stay open keep
    // their places.
    for (int i = 0; i < 12; ++i) {
        refused.push_back(std::make_unique<Conn>(s.port));
        // Left open after the answer: the server decides when it ends.
        refused.back()->send(request("POST", kFetch, "limit=1", {"X-Big: " + std::string(9000, 'b')}));
        const auto replies = parseReplies(refused.back()->receiveUntilClosed(2));
        if (!replies.empty() && replies[0].status == 431) ++answered;
    }
    // Only as many answers as there are places are required; the test accepts that a refusal
    // beyond them ends without a readable 431.
    EXPECT_GE(answered, 4);
    const int held = lingering();
    EXPECT_GE(held, 0) << "the gauge is in the metrics";
    EXPECT_LE(held, 4);
    // Closing the client ends lets the lingering connections finish. The gauge is then polled for
    // up to 100 rounds of 50 ms, about 5 s.
    refused.clear();
    int left = held;
    for (int i = 0; i < 100 && left != 0; ++i) {
        std::this_thread::sleep_for(50ms);
        left = lingering();
    }
    EXPECT_EQ(left, 0) << "every lingering connection is counted out when it ends";
    EXPECT_EQ(fetchTable(s.port, 1), "") << "and keeps serving";
}

TEST(ScoreServerHttp, SlowAndIdleConnectionsAreCutWhileOthersAreServed) {
    ScratchDir d;
    auto c = plainConfig(d);
    // Both deadlines are short so that the 700 ms of serving below outlast them. The address limit
    // is raised to 150 to leave room for the 100 idle and 20 slow connections next to the fetches.
    c.requestTimeout = 0.4;
    c.idleTimeout = 0.4;
    c.maxConnectionsPerAddress = 150;
    Running s(c);
    ASSERT_EQ(post(s.port, postForm("probe", "1", "1")).body, "done");

    // 100 idle connections and 20 that send one header byte at a time, all
    // from one address; another address keeps being answered meanwhile.
    std::vector<std::unique_ptr<Conn>> idle, slow;
    for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<Conn>(s.port));
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<Conn>(s.port));
        slow.back()->send("POST " + kFetch + " HTTP/1.1\r\n");
    }
    const auto start = std::chrono::steady_clock::now();
    int answered = 0;
    // Each slow connection gets another byte about every 20 ms, so it is never idle for 0.4 s. It
    // can only be cut if its deadline runs from the start of the request and is not renewed by new
    // bytes. Sends to connections already cut may fail, which is why their result is ignored.
    while (std::chrono::steady_clock::now() - start < 700ms) {
        for (auto& sc : slow) sc->send("X");
        if (fetchTable(s.port) == "probe\t1\t1\n") ++answered;
        std::this_thread::sleep_for(20ms);
    }
    // With a 20 ms pause per round there are at most about 35 rounds, so more than 10 right
    // answers show steady service without demanding full speed.
    EXPECT_GT(answered, 10);
    for (auto& sc : slow) EXPECT_TRUE(sc->closedByPeer(1)) << "a request that never ends is cut at its deadline";
    for (auto& ic : idle) EXPECT_TRUE(ic->closedByPeer(1)) << "an idle connection is cut at its deadline";
    // The 20 slow connections alone could not reach 100, so the idle ones must be counted under
    // this reason too.
    EXPECT_GE(s.server->metrics().refusals(ss::Refusal::requestTimeout), 100u);

    // Keep-alive waits end too, after an answer.
    Conn kept(s.port);
    kept.send(request("POST", kFetch, "limit=1"));
    EXPECT_EQ(parseReplies(kept.receive(1)).size(), 1u);
    EXPECT_TRUE(kept.closedByPeer(1.5));
}

TEST(ScoreServerHttp, ConnectionsAreCappedInAllAndPerAddress) {
    ScratchDir d;
    auto c = plainConfig(d);
    c.maxConnectionsPerAddress = 5;
    c.maxConnections = 8;
    Running s(c);
    std::vector<std::unique_ptr<Conn>> held;
    for (int i = 0; i < 5; ++i) held.push_back(std::make_unique<Conn>(s.port, "127.0.0.3"));
    // The pause lets the server accept the five first; otherwise the sixth could be counted before
    // them and one of the held ones turned away.
    std::this_thread::sleep_for(100ms);
    Conn sixth(s.port, "127.0.0.3");
    EXPECT_TRUE(sixth.closedByPeer(1)) << "the sixth from one address is turned away";
    EXPECT_EQ(fetchTable(s.port), "") << "another address is still served";
    // Five and three fill the total of 8. Neither address is over its own limit of 5.
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<Conn>(s.port, "127.0.0.4"));
    std::this_thread::sleep_for(100ms);
    // A fresh address with no other connection, so only the total can turn it away. The two
    // counters below confirm that each refusal was booked under its own reason.
    Conn ninth(s.port, "127.0.0.5");
    EXPECT_TRUE(ninth.closedByPeer(1)) << "beyond the total";
    EXPECT_EQ(s.server->metrics().refusals(ss::Refusal::addressLimit), 1u);
    EXPECT_EQ(s.server->metrics().refusals(ss::Refusal::connectionLimit), 1u);
    held.clear();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fetchTable(s.port), "") << "the slots come back when connections close";
}

TEST(ScoreServerHttp, PostsAreRateLimitedPerAddressAndRepeatsStoredOnce) {
    ScratchDir d;
    auto c = plainConfig(d);
    // The refill is set so low that the burst of 3 decides. The repeat uses up a place as well:
    // "rep", "rep" and "other" spend the three, and "fourth" is refused although only two rows
    // were stored.
    c.postRate = 0.01;
    c.postBurst = 3;
    Running s(c);
    const std::string same = postForm("rep", "50", "4");
    EXPECT_EQ(post(s.port, same).body, "done");
    EXPECT_EQ(post(s.port, same).body, "done") << "a repeat is answered as stored";
    EXPECT_EQ(post(s.port, postForm("other", "51", "4")).body, "done");
    const Reply limited = post(s.port, postForm("fourth", "52", "4"));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body, "rate limited");
    EXPECT_TRUE(limited.headers.count("retry-after"));
    EXPECT_EQ(post(s.port, postForm("elsewhere", "53", "4"), "127.0.0.2").body, "done") << "each address has its bucket";
    EXPECT_EQ(fetchTable(s.port), "elsewhere\t53\t4\nother\t51\t4\nrep\t50\t4\n") << "the repeat was stored once";
    EXPECT_EQ(s.server->metrics().postsDuplicate.load(), 1u);
}

TEST(ScoreServerHttp, PostsWaitForAnotherWriterAndShareOneCommit) {
    ScratchDir d;
    Running s(plainConfig(d));
    ASSERT_EQ(post(s.port, postForm("first", "1", "1")).body, "done");
    // Taken after the first post, so only commits made for the 20 waiting posts are counted.
    const auto commitsBefore = s.server->metrics().commits.load();
    // Holds the database as a second writer, which keeps the posts below from being committed
    // until it lets go.
    WriteLock lock(d.path("scores.sqlite"));
    std::vector<std::future<Reply>> posts;
    // Each post waits for its answer on a thread of its own, so all 20 can be pending at once. The
    // index is captured by value because the loop variable moves on while the threads run.
    for (int i = 0; i < 20; ++i)
        posts.push_back(std::async(std::launch::async, [&, i] {
            return post(s.port, postForm("w" + std::to_string(i), std::to_string(100 + i), "2"));
        }));
    std::this_thread::sleep_for(1s);  // the moderation write holds the database
    // Has to come before the futures are read: they wait for answers that need the database.
    lock.release();
    for (auto& p : posts) EXPECT_EQ(p.get().body, "done");
    EXPECT_EQ(rows(fetchTable(s.port)), 21);
    // One commit per post would make 20. Up to 3 are allowed, since the posts need not all land in
    // the same batch.
    EXPECT_LE(s.server->metrics().commits.load() - commitsBefore, 3u) << "posts that waited together commit together";
}

TEST(ScoreServerHttp, ModerationWorksWhileItServes) {
    ScratchDir d;
    auto c = plainConfig(d);
    Running s(c);
    for (auto [name, score] : {std::pair{"keep", "10"}, {"Rude", "90"}, {"gone", "20"}})
        ASSERT_EQ(post(s.port, postForm(name, score, "1")).body, "done");
    // Runs the moderation command inside the test process but on the server's database, as an
    // operator would beside a live server. It returns the exit code with both output streams
    // joined.
    auto moderate = [&](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int rc = ss::runModeration(c, args, out, err);
        return std::pair{rc, out.str() + err.str()};
    };
    auto [rc, listed] = moderate({"list"});
    ASSERT_EQ(rc, 0);
    EXPECT_NE(listed.find("\tRude\t90\t1"), std::string::npos) << listed;
    std::string goneId;
    std::istringstream lines(listed);
    // The id is the text before a line's first tab. The name is searched with tabs on both sides
    // so that only the whole column matches.
    for (std::string line; std::getline(lines, line);)
        if (line.find("\tgone\t") != std::string::npos) goneId = line.substr(0, line.find('\t'));
    EXPECT_EQ(moderate({"delete", goneId}).first, 0);
    // The row was stored as "Rude" and the ban is typed "rude", so the match ignores case. The
    // post as "RUDE" and the unban as "Rude" below depend on the same rule.
    EXPECT_EQ(moderate({"ban", "rude"}).second, "banned \"rude\"; removed 1 rows\n");
    // Starts with digits but is no number as a whole, so it must be refused and not read as id 12.
    EXPECT_EQ(moderate({"delete", "12abc"}).first, 2);

    std::string table;
    // The change comes from outside the server, so it may show a little later; the table is
    // fetched up to 50 times, 20 ms apart. Only "keep" is left once "gone" is deleted and "Rude"
    // is banned.
    for (int i = 0; i < 50 && (table = fetchTable(s.port)) != "keep\t10\t1\n"; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(table, "keep\t10\t1\n") << "the running server shows the change";
    const Reply banned = post(s.port, postForm("RUDE", "95", "1"));
    EXPECT_EQ(banned.status, 403);
    EXPECT_EQ(banned.body, "banned");
    EXPECT_EQ(moderate({"bans"}).second, "rude\n");
    EXPECT_EQ(moderate({"unban", "Rude"}).first, 0);
    EXPECT_EQ(post(s.port, postForm("Rude", "95", "1")).body, "done");
}

TEST(ScoreServerHttp, BrowsersFromConfiguredOriginsMayPost) {
    ScratchDir d;
    auto c = plainConfig(d);
    c.corsOrigins = {"https://play.duskward.example"};
    Running s(c);
    // The question a browser asks before a cross-origin post. Its answer must name the origin, the
    // method and the header, or the browser does not send the post.
    const Reply pre = ask(s.port, request("OPTIONS", kPost + "?", "",
                                          {"Origin: https://play.duskward.example", "Access-Control-Request-Method: POST",
                                           "Access-Control-Request-Headers: content-type"}));
    EXPECT_EQ(pre.status, 204);
    EXPECT_EQ(pre.headers.at("access-control-allow-origin"), "https://play.duskward.example");
    EXPECT_EQ(pre.headers.at("access-control-allow-methods"), "POST");
    EXPECT_NE(pre.headers.at("access-control-allow-headers").find("Content-Type"), std::string::npos);

    const Reply posted = post(s.port, postForm("web", "3", "1"), "127.0.0.1", {"Origin: https://play.duskward.example"});
    EXPECT_EQ(posted.body, "done");
    EXPECT_EQ(posted.headers.at("access-control-allow-origin"), "https://play.duskward.example");

    // An unknown origin is refused at the preflight, but its plain fetch is still answered, only
    // without the allow header. It is then the browser that keeps the answer from the page.
    const Reply stranger = ask(s.port, request("OPTIONS", kPost, "", {"Origin: https://evil.example"}));
    EXPECT_EQ(stranger.status, 403);
    const Reply strangerFetch = ask(s.port, request("POST", kFetch, "limit=1", {"Origin: https://evil.example"}));
    EXPECT_EQ(strangerFetch.body, "web\t3\t1\n");
    EXPECT_EQ(strangerFetch.headers.count("access-control-allow-origin"), 0u);
}

TEST(ScoreServerHttp, HealthAndMetrics) {
    ScratchDir d;
    Running s(plainConfig(d));
    EXPECT_EQ(ask(s.port, request("GET", "/health", "")).body, "ok\n");
    // One good post and one with a wrong hash: both count as requests and in the duration, hence 2
    // there, but only one is stored.
    post(s.port, postForm("m", "1", "1"));
    post(s.port, postForm("m", "1", "1", "111111"));
    ask(s.port, request("GET", "/nowhere", ""));
    const Reply m = ask(s.port, request("GET", "/metrics", ""));
    EXPECT_EQ(m.status, 200);
    // The newline closing each expected line matters: without it "1" would also match 10 or 12.
    for (const char* line : {"duskward_requests_total{endpoint=\"post\",status=\"200\"} 1\n",
                             "duskward_requests_total{endpoint=\"post\",status=\"403\"} 1\n",
                             "duskward_refusals_total{reason=\"bad_hash\"} 1\n",
                             "duskward_refusals_total{reason=\"not_found\"} 1\n",
                             "duskward_request_duration_seconds_count{endpoint=\"post\"} 2\n",
                             "duskward_posts_stored_total 1\n", "duskward_database_errors_total 0\n"})
        EXPECT_NE(m.body.find(line), std::string::npos) << line;
    EXPECT_EQ(ask(s.port, request("GET", "/metrics", "", {"X-Forwarded-For: 198.51.100.7"})).status, 403)
        << "not for clients that came through the proxy";
}

TEST(ScoreServerHttp, BehindATrustedProxyTheForwardedAddressCounts) {
    ScratchDir d;
    auto c = plainConfig(d);
    c.postRate = 0.01;
    c.postBurst = 1;
    // Builds a header with two addresses, a fixed first one, as a client might write it, and the
    // given one last, where the proxy adds what it saw.
    auto from = [](const char* a) { return std::vector<std::string>{std::string("X-Forwarded-For: 10.9.9.9, ") + a}; };
    {
        // With a burst of 1, the second post is refused even though its header names a different
        // address, so both were counted under the connection's own. The block ends this server
        // before the settings change.
        Running s(c);  // not trusted: the header is anyone's to write
        EXPECT_EQ(post(s.port, postForm("a", "1", "1"), "127.0.0.1", from("198.51.100.1")).body, "done");
        EXPECT_EQ(post(s.port, postForm("b", "2", "1"), "127.0.0.1", from("198.51.100.2")).status, 429);
    }
    c.trustProxy = true;
    // A new database keeps the first server's rows out, so "a" is stored afresh and not answered
    // as a repeat.
    c.database = d.path("proxied.sqlite");
    Running s(c);
    EXPECT_EQ(post(s.port, postForm("a", "1", "1"), "127.0.0.1", from("198.51.100.1")).body, "done");
    EXPECT_EQ(post(s.port, postForm("b", "2", "1"), "127.0.0.1", from("198.51.100.1")).status, 429);
    // The first address in the header is the same for all three posts. Had it been the one
    // counted, this post would be refused like the one before.
    EXPECT_EQ(post(s.port, postForm("c", "3", "1"), "127.0.0.1", from("198.51.100.2")).body, "done")
        << "the last address the proxy added is the client";
}
