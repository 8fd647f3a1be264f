// duskward-score-server: the game's score server, self-hosted.
//   duskward-score-server --cert server.crt --key server.key [--db scores.db] [--host 127.0.0.1] [--port 8443]
// The secret shared with the game comes from the same settings as the game's
// (DUSKWARD_SCORE_SECRET_KEY, or "score_secret_key" in the settings file); it is never printed.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "game/highscores/score_settings.h"
#include "server/score_server.h"

namespace {
volatile std::sig_atomic_t stopping = 0;
void onSignal(int) { stopping = 1; }
}  // namespace

int main(int argc, char** argv) {
    dw::ScoreServerOptions o;
    o.database = "scores.db";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "duskward-score-server: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--cert") o.certFile = value();
        else if (a == "--key") o.keyFile = value();
        else if (a == "--db") o.database = value();
        else if (a == "--host") o.host = value();
        else if (a == "--port") o.port = std::atoi(value().c_str());
        else {
            std::fprintf(stderr, "usage: duskward-score-server --cert FILE --key FILE [--db FILE] [--host H] [--port N]\n");
            return a == "--help" ? 0 : 2;
        }
    }
    if (o.certFile.empty() || o.keyFile.empty()) {
        std::fprintf(stderr, "duskward-score-server: --cert and --key are required (HTTPS only)\n");
        return 2;
    }
    const auto settings = dw::Configuration::load();
    for (const auto& w : settings.warnings()) std::fprintf(stderr, "duskward-score-server: %s\n", w.c_str());
    o.secretKey = settings.get(dw::scoresettings::kSecretKey);
    if (o.secretKey == dw::scoresettings::kDefaultSecretKey)
        std::fprintf(stderr, "duskward-score-server: using the default secret key; set DUSKWARD_SCORE_SECRET_KEY\n");
    try {
        dw::ScoreServer server(o);
        const int port = server.start();
        if (port < 0) {
            std::fprintf(stderr, "duskward-score-server: cannot serve on %s:%d (certificate or port)\n", o.host.c_str(), o.port);
            return 1;
        }
        std::printf("serving on https://%s:%d\n", o.host.c_str(), port);
        std::fflush(stdout);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        server.stop();
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "duskward-score-server: %s\n", ex.what());
        return 1;
    }
    return 0;
}
