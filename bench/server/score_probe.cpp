// score-probe: talks to a score server the way the game does, through the
// game's own web layer (a new verified TLS connection per request, one
// request at a time), and prints latency percentiles.
//   score-probe --port N [--host H] [--ca FILE] [--seconds S] [--interval-ms MS] [--label TEXT]
//               [--post SECRET] [--nagle 1]
// Without --post it asks for the table (limit=100); with it, it posts unique
// scores signed with SECRET and counts only the answer "done". --nagle 1 asks
// through the same HTTPS client library directly, with Nagle on, as game
// builds before the web layer turned it off still do.
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/web.h"
#include "protocol/score_protocol.h"

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", ca, label = "probe", secret;
    int port = 0, intervalMs = 20;
    bool nagle = false;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") port = std::stoi(v);
        else if (a == "--host") host = v;
        else if (a == "--ca") ca = v;
        else if (a == "--seconds") seconds = std::stod(v);
        else if (a == "--interval-ms") intervalMs = std::stoi(v);
        else if (a == "--label") label = v;
        else if (a == "--post") secret = v;
        else if (a == "--nagle") nagle = v == "1";
    }
    if (port <= 0) {
        std::fprintf(stderr,
                     "usage: score-probe --port N [--host H] [--ca FILE] [--seconds S] [--interval-ms MS] [--post SECRET]"
                     " [--nagle 1]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a refused connection counts as a failure, not an exit
    namespace proto = dw::scoreproto;
    dw::HttpsOptions options;
    options.caCertPath = ca;
    options.connectTimeout = 5;
    options.readTimeout = 5;
    dw::HttpsWebService web(options);
    const std::string base = "https://" + host + ":" + std::to_string(port);
    const std::string tag = std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000);

    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    int failures = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (int n = 0; Clock::now() < end; ++n) {
        std::string url;
        dw::FormFields form;
        if (secret.empty()) {
            url = base + proto::kFetchPath;
            form = {{"limit", "100"}};
        } else {
            const std::string name = "probe" + tag + "-" + std::to_string(n), score = std::to_string(1000 + n % 5000),
                              score2 = std::to_string(1 + n % 7);
            url = base + proto::kPostPath;
            form = {{"name", name}, {"score", score}, {"score2", score2},
                    {"hash", proto::toLower(proto::CreateHash(name + score + score2 + secret))}};
        }
        auto answer = std::make_shared<dw::WebAnswer>();
        const auto t0 = Clock::now();
        if (nagle) {
            httplib::SSLClient c(host, port);
            c.enable_server_certificate_verification(!ca.empty());
            if (!ca.empty()) c.set_ca_cert_path(ca.c_str());
            c.set_keep_alive(false);
            c.set_connection_timeout(5, 0);
            c.set_read_timeout(5, 0);
            std::string body;  // the probe's names and hashes need no escaping
            for (const auto& [k, v] : form) body += (body.empty() ? "" : "&") + k + "=" + v;
            if (auto r = c.Post(url.substr(base.size()), body, "application/x-www-form-urlencoded"); r && r->status == 200)
                answer->text = r->body;
        } else {
            web.post(url, form, answer);
            while (!answer->done) {
                web.poll();
                if (!answer->done) std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const bool ok = secret.empty() ? !answer->text.empty() : proto::isPostAccepted(answer->text);
        if (ok) ms.push_back(took);
        else ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))]; };
    std::printf("%s: %zu answered, %d failed, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", label.c_str(), ms.size(),
                failures, pct(0.50), pct(0.90), pct(0.99), ms.empty() ? 0.0 : ms.back());
    return 0;
}
