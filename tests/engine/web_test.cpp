#include "engine/services/web.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/certificates.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Independent decoder, so the test does not trust the encoder it checks.
std::string formDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            // Turns the two hex digits after '%' into one byte: "%2B" gives 0x2B, a '+'. Bytes
            // above 0x7F come out singly, so "%C3%A3" rebuilds the two bytes of ã. std::stoi
            // throws when the first of the two characters cannot start a hex number.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // A '%' with fewer than two characters after it also lands here and is copied as it
            // is.
            out += s[i];
        }
    }
    return out;
}

// Cuts at the raw '&' and '=' first and decodes afterwards, so escaped separators stay inside
// their field: "a%26b=c%3Dd&e=" gives {"a&b", "c=d"} and {"e", ""}. Decoding first would split in
// the wrong places.
dw::FormFields parseForm(const std::string& body) {
    dw::FormFields fields;
    std::size_t start = 0;
    // With <= a trailing '&' still yields one last empty pair, so a stray separator shows up in a
    // comparison. An empty body needs its own check, or it would give one empty pair instead of
    // none.
    while (start <= body.size() && !body.empty()) {
        auto end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const auto eq = pair.find('=');
        // Without '=' eq is npos, so substr(0, eq) takes the whole pair as the name and the value
        // stays empty.
        fields.emplace_back(formDecode(pair.substr(0, eq)),
                            eq == std::string::npos ? "" : formDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

using Cert = dwtest::Certificate;
dwtest::TestCertificates& certs() { return dwtest::TestCertificates::shared(); }

// A local peer: HTTPS with the given certificate, or plain HTTP when none is given.
class Peer {
public:
    explicit Peer(const Cert* cert = nullptr) : tls_(cert != nullptr) {
        // httplib::SSLServer derives from httplib::Server, so the routes below are set up once for
        // both kinds.
        if (cert) server_ = std::make_unique<httplib::SSLServer>(cert->cert.c_str(), cert->key.c_str());
        else server_ = std::make_unique<httplib::Server>();

        server_->Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Handlers run on the server's own threads while the test thread may be in
                // received(), hence the lock around all three records.
                std::lock_guard lock(mutex_);
                bodies.push_back(req.body);
                contentType = req.get_header_value("Content-Type");
                paramName = req.get_param_value("name");
            }
            res.set_content("done", "text/plain");
        });
        // The status comes from the path: "/status/404" answers 404. The body is "done" for each
        // status, so an empty answer shows that the client dropped it.
        server_->Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("done", "text/plain");
        });
        // Answers only when the test lets it (or after a safety limit).
        server_->Post("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // wait_for gives up the mutex while it sleeps, so /echo and release() can still take
            // it. The predicate also lets a request that comes after release() pass at once.
            released_.wait_for(lock, 3s, [&] { return release_; });
            res.set_content("late", "text/plain");
        });
        // Binding here and not in the thread makes the port known before the constructor returns,
        // so url() can be used straight away.
        port = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Waits at most 400 x 5 ms = 2 s for the accept loop, so that neither a request nor stop()
        // comes before the server runs.
        for (int i = 0; i < 400 && !server_->is_running(); ++i) std::this_thread::sleep_for(5ms);
    }
    ~Peer() {
        // The order matters: held handlers are let go first, or shutdown could wait up to 3 s for
        // them; stop() then ends listen_after_bind(), and only then can join() return. Destroying
        // a thread that was not joined would terminate the program.
        release();
        server_->stop();
        thread_.join();
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, so a handler cannot test the flag, miss the notification and
            // then sleep on. It is never set back: from here on /hold answers without waiting.
            release_ = true;
        }
        released_.notify_all();
    }
    // Counts /echo requests only; /hold and /status leave no record.
    std::size_t received() {
        std::lock_guard lock(mutex_);
        return bodies.size();
    }
    // The host changes only the name the client sees, not the address the server is bound to.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port) + path;
    }

    int port = -1;
    std::vector<std::string> bodies;
    // Both hold the latest /echo request, while bodies keeps one entry per request.
    std::string contentType, paramName;

private:
    bool tls_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

std::unique_ptr<Peer> httpsPeer(const Cert& cert) { return std::make_unique<Peer>(&cert); }

// Polls like the game loop until the answer lands; gives up after a few seconds.
bool pollUntilDone(dw::WebService& web, const dw::WebAnswer& answer) {
    // 1000 x 5 ms is about five seconds, more than the two for connecting plus two for reading
    // that trusting() sets, so a request that runs into both limits still ends inside the loop.
    for (int i = 0; i < 1000 && !answer.done; ++i) {
        web.poll();
        if (!answer.done) std::this_thread::sleep_for(5ms);
    }
    return answer.done;
}

dw::HttpsOptions trusting(const Cert& cert) {
    dw::HttpsOptions o;
    // The peer's own certificate serves as the CA file, so the client accepts this peer and not
    // one with an unrelated certificate.
    o.caCertPath = cert.cert;
    o.connectTimeout = 2.0;
    o.readTimeout = 2.0;
    return o;
}

class HttpsWeb : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no peer is built on missing
    // certificate files.
    void SetUp() override { ASSERT_TRUE(certs().ok) << "openssl could not make test certificates"; }
};

} // namespace

TEST(UrlEncode, KeepsUnreservedAndEscapesTheRestAsUtf8Bytes) {
    // Space becomes '+', so a real '+' must turn into %2B. Escapes are per byte with upper-case
    // hex: ã is C3 A3 and gives %C3%A3. The string with the zero byte is built with its length,
    // since a plain literal would end at "a".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a b", "a+b"},
        {"a+b", "a%2Bb"},
        {"&=?#%/", "%26%3D%3F%23%25%2F"},
        {"\t\n\r", "%09%0A%0D"},
        {"Jo\xC3\xA3o", "Jo%C3%A3o"},                 // ã
        {"\xF0\x9F\x99\x82", "%F0%9F%99%82"},         // emoji, four bytes
        {std::string("a\0b", 3), "a%00b"},
        {"*'()!", "%2A%27%28%29%21"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dw::urlEncode(in), out) << in;
}

TEST(UrlEncode, FormJoinsPairsInGivenOrder) {
    EXPECT_EQ(dw::encodeForm({}), "");
    EXPECT_EQ(dw::encodeForm({{"name", "ana b"}, {"score", "12"}, {"a&b", "c=d"}, {"e", ""}}),
              "name=ana+b&score=12&a%26b=c%3Dd&e=");
}

TEST(FakeWeb, RecordsRequestsAndAnswersAtOnce) {
    dw::FakeWeb web;
    auto first = std::make_shared<dw::WebAnswer>();
    web.post("https://x/a", {{"k", "v"}}, first);
    EXPECT_TRUE(first->done);
    EXPECT_EQ(first->text, "");

    // The handler's return value becomes the answer text; the first post ran without one and got
    // an empty text.
    web.handler = [](const std::string& url, const dw::FormFields& f) {
        return url + "|" + f.at(0).second;
    };
    auto second = std::make_shared<dw::WebAnswer>();
    web.post("https://x/b", {{"limit", "100"}}, second);
    EXPECT_TRUE(second->done);
    EXPECT_EQ(second->text, "https://x/b|100");

    ASSERT_EQ(web.requests.size(), 2u);
    EXPECT_EQ(web.requests[0].first, "https://x/a");
    EXPECT_EQ(web.requests[1].second, (dw::FormFields{{"limit", "100"}}));
}

TEST_F(HttpsWeb, PostsFieldsInOrderAndDeliversOnlyInPoll) {
    auto peer = httpsPeer(certs().good);
    dw::HttpsWebService web(trusting(certs().good));
    // The first value holds multi-byte characters, a tab, a newline and each character that has a
    // meaning in a form body; the last pair has an empty key, which must survive too.
    const dw::FormFields fields = {
        {"name", "Jo\xC3\xA3o \xF0\x9F\x99\x82\tA&B=C\nnext+%"},
        {"score", "-12"},
        {"score2", "3"},
        {"hash", "868229b5e6a0c5d6d4eed55d31be7ea1"},
        {"", "empty key"},
    };
    auto answer = std::make_shared<dw::WebAnswer>();
    web.post(peer->url("/echo"), fields, answer);
    EXPECT_TRUE(web.busy());

    // Waits on the server's side, for up to 3 s, without calling poll(), as a poll here could
    // already deliver the answer.
    for (int i = 0; i < 600 && peer->received() == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(peer->received(), 1u);
    std::this_thread::sleep_for(50ms);  // the answer has most likely arrived by now
    EXPECT_FALSE(answer->done) << "answers land only in poll()";
    EXPECT_TRUE(web.busy()) << "an undelivered answer still counts as busy";

    ASSERT_TRUE(pollUntilDone(web, *answer));
    EXPECT_EQ(answer->text, "done");
    EXPECT_FALSE(web.busy());

    EXPECT_EQ(peer->contentType, "application/x-www-form-urlencoded");
    // Compares names, values and order in one go. The answer has been delivered, so the handler is
    // done writing and the record can be read without the lock.
    EXPECT_EQ(parseForm(peer->bodies[0]), fields);
    EXPECT_EQ(peer->paramName, fields[0].second);  // the server's own decoder agrees
}

TEST_F(HttpsWeb, UntrustedOrMismatchedCertificateReadsAsEmpty) {
    auto good = httpsPeer(certs().good);
    auto misnamed = httpsPeer(certs().wrongHost);
    struct Case {
        const char* what;
        std::string ca;
        std::string url;
    };
    const Case cases[] = {
        {"client trusts a different CA", certs().stranger.cert, good->url("/echo")},
        {"system store only", "", good->url("/echo")},
        {"CA file missing", certs().dir.file("absent.crt"), good->url("/echo")},
        {"host name not in certificate", certs().wrongHost.cert, misnamed->url("/echo")},
    };
    // The last case trusts the peer's certificate, so only the host name is left to fail. Each
    // case needs its own service because the options go in at construction.
    for (const auto& c : cases) {
        dw::HttpsOptions o;
        o.caCertPath = c.ca;
        o.connectTimeout = o.readTimeout = 2.0;
        dw::HttpsWebService web(o);
        auto answer = std::make_shared<dw::WebAnswer>();
        web.post(c.url, {{"name", "x"}}, answer);
        ASSERT_TRUE(pollUntilDone(web, *answer)) << c.what;
        EXPECT_EQ(answer->text, "") << c.what;
    }
    // Nothing reached a handler: the connection was given up before the form data was delivered.
    EXPECT_EQ(good->received(), 0u);
    EXPECT_EQ(misnamed->received(), 0u);
}

TEST_F(HttpsWeb, SilentServerReadsAsEmptyAfterReadTimeout) {
    auto peer = httpsPeer(certs().good);
    auto o = trusting(certs().good);
    // Far below the 3 s that /hold waits, so the client gives up before the server answers.
    o.readTimeout = 0.3;
    dw::HttpsWebService web(o);
    auto answer = std::make_shared<dw::WebAnswer>();
    web.post(peer->url("/hold"), {{"limit", "100"}}, answer);
    ASSERT_TRUE(pollUntilDone(web, *answer));
    EXPECT_EQ(answer->text, "");
    peer->release();
}

// Only a 2xx answer is text; any other keeps its status and its body's first
// line beside the empty text, so a caller can tell a refusal from no answer.
TEST_F(HttpsWeb, OnlyTwoHundredsCountAsAnswersAndOthersKeepTheirStatus) {
    auto peer = httpsPeer(certs().good);
    dw::HttpsWebService web(trusting(certs().good));
    struct Case { int status; const char* text; const char* refusal; };
    const Case cases[] = {
        {200, "done", ""}, {201, "done", ""}, {301, "", "done"}, {302, "", "done"},
        {403, "", "done"}, {429, "", "done"}, {500, "", "done"}, {503, "", "done"},
    };
    for (const Case& c : cases) {
        auto answer = std::make_shared<dw::WebAnswer>();
        web.post(peer->url("/status/" + std::to_string(c.status)), {}, answer);
        ASSERT_TRUE(pollUntilDone(web, *answer)) << c.status;
        EXPECT_EQ(answer->text, c.text) << c.status;
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->refusal, c.refusal) << c.status;
    }
    auto none = std::make_shared<dw::WebAnswer>();
    web.post("https://127.0.0.1:1/closed", {}, none);
    ASSERT_TRUE(pollUntilDone(web, *none));
    EXPECT_EQ(none->status, 0) << "no answer came";
}

// What a refusal says reaches the player: only its first line, printable, short.
TEST(WebAnswer, ARefusalKeepsOnlyAShortPrintableFirstLine) {
    dw::WebAnswer a;
    dw::settleWebAnswer(a, 403, "bad\x1b[31m hash\nsecond line");
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(a.refusal, "bad[31m hash");
    dw::settleWebAnswer(a, 503, std::string(500, 'x'));
    EXPECT_EQ(a.refusal.size(), 120u);
    dw::settleWebAnswer(a, 200, "done\n");
    EXPECT_EQ(a.text, "done\n");
    EXPECT_EQ(a.refusal, "");
}

TEST_F(HttpsWeb, PlainHttpOnlyToLoopback) {
    Peer plain;  // plain HTTP on 127.0.0.1
    dw::HttpsWebService web(trusting(certs().good));

    for (const std::string host : {"127.0.0.1", "localhost", "LocalHost"}) {
        auto answer = std::make_shared<dw::WebAnswer>();
        web.post(plain.url("/echo", host), {{"name", "a"}}, answer);
        ASSERT_TRUE(pollUntilDone(web, *answer)) << host;
        EXPECT_EQ(answer->text, "done") << host;
    }

    // Refused before any connection is tried, so the very first poll delivers them.
    const std::string refused[] = {
        "http://example.com/duskward/PHP/getHighscore.php",
        "http://10.0.0.1/x",
        "http://127.0.0.1.example.com/x",
        "http://localhost.example.com/x",
        "http://[::2]/x",
        "http://127.0.0.1@example.com/x",
        "ftp://127.0.0.1/x",
        "HTTP:/127.0.0.1/x",
        "https://",
        "https://:443/x",
        "https://host:99999/x",
        "",
    };
    for (const auto& url : refused) {
        auto answer = std::make_shared<dw::WebAnswer>();
        // A leftover text proves that delivery writes the empty text and does not just leave the
        // field alone.
        answer->text = "stale";
        web.post(url, {{"name", "a"}}, answer);
        // Even an answer known at once waits for poll(), so callers never see done change inside
        // post().
        EXPECT_FALSE(answer->done) << url;
        web.poll();
        EXPECT_TRUE(answer->done) << url;
        EXPECT_EQ(answer->text, "") << url;
    }
    EXPECT_FALSE(web.busy());
    // One for each loopback spelling above; no refused URL got through.
    EXPECT_EQ(plain.received(), 3u);
}

TEST_F(HttpsWeb, ClosedPortReadsAsEmpty) {
    int port;
    {
        // Borrows a free port: the peer closes it at the end of the block, so the later connection
        // finds no listener.
        Peer gone;
        port = gone.port;
    }
    dw::HttpsWebService web(trusting(certs().good));
    auto answer = std::make_shared<dw::WebAnswer>();
    web.post("http://127.0.0.1:" + std::to_string(port) + "/echo", {}, answer);
    ASSERT_TRUE(pollUntilDone(web, *answer));
    EXPECT_EQ(answer->text, "");
}

TEST_F(HttpsWeb, AnswersArriveInCompletionOrderNotPostOrder) {
    auto peer = httpsPeer(certs().good);
    dw::HttpsWebService web(trusting(certs().good));
    auto slow = std::make_shared<dw::WebAnswer>();
    auto fast = std::make_shared<dw::WebAnswer>();
    web.post(peer->url("/hold"), {}, slow);
    web.post(peer->url("/echo"), {}, fast);

    // This works only if the service runs at least two requests side by side. With one at a time,
    // fast would wait behind slow and slow would be done first.
    ASSERT_TRUE(pollUntilDone(web, *fast));
    EXPECT_EQ(fast->text, "done");
    EXPECT_FALSE(slow->done) << "a held request must not hold back a finished one";
    EXPECT_TRUE(web.busy());

    peer->release();
    ASSERT_TRUE(pollUntilDone(web, *slow));
    EXPECT_EQ(slow->text, "late");
    EXPECT_FALSE(web.busy());
}

TEST_F(HttpsWeb, DestructionCutsRequestsShortAndDeliversNothing) {
    auto peer = httpsPeer(certs().good);
    auto held = std::make_shared<dw::WebAnswer>();
    auto arrived = std::make_shared<dw::WebAnswer>();
    std::vector<std::shared_ptr<dw::WebAnswer>> queued;
    {
        dw::HttpsOptions o = trusting(certs().good);
        o.readTimeout = 30.0;  // destruction must not wait for this
        dw::HttpsWebService web(o);
        web.post(peer->url("/echo"), {}, arrived);
        // Makes sure the /echo request has reached the server before the held ones take up the
        // pool.
        for (int i = 0; i < 600 && peer->received() == 0; ++i) std::this_thread::sleep_for(5ms);
        web.post(peer->url("/hold"), {}, held);
        for (int i = 0; i < 6; ++i) {  // more than the pool runs at once
            queued.push_back(std::make_shared<dw::WebAnswer>());
            web.post(peer->url("/hold"), {}, queued.back());
        }
        // Time for the echo's answer to come back and for held requests to start. No poll() runs,
        // so the block ends with finished, running and waiting requests all undelivered.
        std::this_thread::sleep_for(100ms);
    }
    // The test shares ownership of the answers, so they can be read after the service is gone.
    EXPECT_FALSE(held->done);
    EXPECT_FALSE(arrived->done) << "an answer not yet polled is dropped with the service";
    for (const auto& a : queued) EXPECT_FALSE(a->done);
    peer->release();
}
