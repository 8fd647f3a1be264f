// score-probe: asks the score server for the table the way the game does, on
// a new TLS connection per request, and prints latency percentiles.
//   score-probe --port N [--host H] [--ca FILE] [--seconds S] [--interval-ms MS] [--label TEXT]
#include <httplib.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", ca, label = "probe";
    int port = 0, intervalMs = 20;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port") port = std::stoi(v);
        else if (a == "--host") host = v;
        else if (a == "--ca") ca = v;
        else if (a == "--seconds") seconds = std::stod(v);
        else if (a == "--interval-ms") intervalMs = std::stoi(v);
        else if (a == "--label") label = v;
    }
    if (port <= 0) {
        std::fprintf(stderr, "usage: score-probe --port N [--host H] [--ca FILE] [--seconds S] [--interval-ms MS]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a refused connection counts as a failure, not an exit
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    int failures = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const auto t0 = Clock::now();
        httplib::SSLClient c(host, port);
        c.enable_server_certificate_verification(!ca.empty());
        if (!ca.empty()) c.set_ca_cert_path(ca.c_str());
        c.set_keep_alive(false);
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(5, 0);
        auto r = c.Post("/duskward/PHP/getHighscore.php", "limit=100", "application/x-www-form-urlencoded");
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (r && r->status == 200 && !r->body.empty()) ms.push_back(took);
        else ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))]; };
    std::printf("%s: %zu answered, %d failed, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", label.c_str(), ms.size(),
                failures, pct(0.50), pct(0.90), pct(0.99), ms.empty() ? 0.0 : ms.back());
    return 0;
}
