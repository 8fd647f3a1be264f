// duskward-score-server: the game's score server, self-hosted. `--help` lists
// every setting; `moderate` changes the table.
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "server/config.h"
#include "server/moderation.h"
#include "server/score_server.h"
#include "server/server_log.h"

namespace ss = dw::scoreserver;

namespace {

// Once the listeners are bound and the files open: the rest runs as `user`.
bool dropTo(const std::string& user, std::string& error) {
    const passwd* pw = getpwnam(user.c_str());
    if (!pw) {
        error = "no such user: " + user;
        return false;
    }
    if (initgroups(pw->pw_name, pw->pw_gid) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) {
        error = "cannot become " + user;
        return false;
    }
    if (setuid(0) == 0) {
        error = "could become root again after dropping to " + user;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ss::ConfigSources sources;
    sources.args.assign(argv + 1, argv + argc);
    const bool moderating = [&] {
        for (const auto& a : sources.args)
            if (a == "moderate") return true;
        return false;
    }();
    auto loaded = ss::loadConfig(sources, !moderating);
    if (loaded.help) {
        std::fputs(ss::helpText().c_str(), stdout);
        return 0;
    }
    if (loaded.version) {
        std::printf("%s\n", ss::kServerVersion);
        return 0;
    }
    // The database, its logs and the access log are the operator's alone
    // (or the group's, when asked), whatever umask the server was started with.
    umask(loaded.config.groupReadable ? 027 : 077);
    for (const auto& w : loaded.warnings) std::fprintf(stderr, "duskward-score-server: warning: %s\n", w.c_str());
    if (!loaded.errors.empty()) {
        for (const auto& e : loaded.errors) std::fprintf(stderr, "duskward-score-server: %s\n", e.c_str());
        return 2;
    }
    if (!loaded.rest.empty()) {
        if (loaded.rest[0] != "moderate") {
            std::fprintf(stderr, "duskward-score-server: unknown command %s (see --help)\n", loaded.rest[0].c_str());
            return 2;
        }
        return ss::runModeration(loaded.config, {loaded.rest.begin() + 1, loaded.rest.end()}, std::cout, std::cerr);
    }

    const bool root = geteuid() == 0;
    if (root && loaded.config.user.empty() && !loaded.config.allowRoot) {
        std::fprintf(stderr, "duskward-score-server: refusing to serve as root; give --user NAME to serve as NAME once "
                             "listening (or --allow-root)\n");
        return 2;
    }
    if (!root && !loaded.config.user.empty()) {
        std::fprintf(stderr, "duskward-score-server: --user needs the server started as root\n");
        return 2;
    }

    // Signals are taken by this thread alone (sigwait); every thread started
    // from here on inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        ss::ScoreServer server(loaded.config);
        server.start();
        if (root && !loaded.config.user.empty()) {
            std::string error;
            if (!dropTo(loaded.config.user, error)) {
                std::fprintf(stderr, "duskward-score-server: %s\n", error.c_str());
                return 1;
            }
        }
        std::printf("serving on %s\n", server.describe().c_str());
        std::fflush(stdout);
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0) continue;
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
            server.shutdown();
            std::fprintf(stderr, "%s stopped\n", ss::ServerLog::timestamp().c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duskward-score-server: %s\n", e.what());
        return 1;
    }
}
