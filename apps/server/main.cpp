// duskward-score-server: the game's score server, self-hosted. `--help` lists
// every setting; `moderate` changes the table.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <iostream>

#include "server/config.h"
#include "server/moderation.h"
#include "server/score_server.h"
#include "server/server_log.h"

namespace ss = dw::scoreserver;

int main(int argc, char** argv) {
    ss::ConfigSources sources;
    // Skips argv[0], the program's own name.
    sources.args.assign(argv + 1, argv + argc);
    const bool moderating = [&] {
        // The raw arguments are searched before any parsing, because loadConfig needs the answer
        // as its second argument. The word counts wherever it stands.
        for (const auto& a : sources.args)
            if (a == "moderate") return true;
        return false;
    }();
    auto loaded = ss::loadConfig(sources, !moderating);
    // Help is tested before warnings and errors, so asking for it exits with 0 even when the
    // settings also have errors.
    if (loaded.help) {
        std::fputs(ss::helpText().c_str(), stdout);
        return 0;
    }
    for (const auto& w : loaded.warnings) std::fprintf(stderr, "duskward-score-server: warning: %s\n", w.c_str());
    // All the errors are printed before exiting, so they can be mended in one go. Status 2 stands
    // for bad settings or an unknown command, 1 for an exception while the server is set up or
    // runs.
    if (!loaded.errors.empty()) {
        for (const auto& e : loaded.errors) std::fprintf(stderr, "duskward-score-server: %s\n", e.c_str());
        return 2;
    }
    if (!loaded.rest.empty()) {
        if (loaded.rest[0] != "moderate") {
            std::fprintf(stderr, "duskward-score-server: unknown command %s (see --help)\n", loaded.rest[0].c_str());
            return 2;
        }
        // The words after the command go to moderation, and its result becomes the exit status. No
        // server is built on this path.
        return ss::runModeration(loaded.config, {loaded.rest.begin() + 1, loaded.rest.end()}, std::cout, std::cerr);
    }

    // Signals are taken by this thread alone (sigwait); every thread started
    // from here on inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // This must stay ahead of the server's construction. A thread started earlier would keep the
    // signals unblocked, and a SIGTERM delivered to it would end the process without the drain
    // below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // By default, writing to a connection the peer has closed would kill the process; ignored, the
    // write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    try {
        ss::ScoreServer server(loaded.config);
        server.start();
        std::printf("serving on %s\n", server.describe().c_str());
        // Stdout is fully buffered when it is a pipe or file, so without the flush a waiting
        // supervisor might not see this line while the server runs.
        std::fflush(stdout);
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0) continue;
            // SIGHUP refreshes the log, and the certificate when TLS is on, then goes back to
            // waiting. A failed certificate reload is reported but does not stop the server.
            if (sig == SIGHUP) {
                std::string error;
                server.reopenLog();
                if (loaded.config.tls) {
                    if (server.reloadCertificate(error))
                        std::fprintf(stderr, "%s certificate reloaded\n", ss::ServerLog::timestamp().c_str());
                    else
                        std::fprintf(stderr, "%s error certificate not reloaded, the old one stays: %s\n",
                                     ss::ServerLog::timestamp().c_str(), error.c_str());
                }
                continue;
            }
            std::fprintf(stderr, "%s stopping: draining connections\n", ss::ServerLog::timestamp().c_str());
            // Runs as ordinary code after sigwait returns, not inside a signal handler, so it is
            // free to block and take locks.
            server.shutdown();
            std::fprintf(stderr, "%s stopped\n", ss::ServerLog::timestamp().c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duskward-score-server: %s\n", e.what());
        return 1;
    }
}
