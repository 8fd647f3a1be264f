#include "apps/host/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace dw::stopsignal {

namespace {

// Closing the terminal (SIGHUP) and the quit key (SIGQUIT) end a session as well.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t gotSignal = 0;
int wakePipe[2] = {-1, -1};

void onSignal(int signal) {
    gotSignal = signal;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);  // full pipe: already awake
    }
}

}  // namespace

void install() {
    if (wakePipe[0] >= 0) return;
    if (::pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART: writes of the save are not cut by the signal; SA_RESETHAND: the
    // second signal takes the default way out.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : kStopSignals) ::sigaction(signal, &sa, nullptr);
    // A reader that went away is an error on the write (EPIPE), for the app to
    // handle, never a death before the save.
    ::signal(SIGPIPE, SIG_IGN);
}

int received() { return gotSignal; }

int wakeFd() { return wakePipe[0]; }

const char* name(int signal) {
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGHUP) return "SIGHUP";
    if (signal == SIGQUIT) return "SIGQUIT";
    static char text[24];
    std::snprintf(text, sizeof text, "signal %d", signal);
    return text;
}

}  // namespace dw::stopsignal
