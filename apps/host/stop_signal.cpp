#include "apps/host/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace dw::stopsignal {

namespace {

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
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

int received() { return gotSignal; }

int wakeFd() { return wakePipe[0]; }

const char* name(int signal) {
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGINT) return "SIGINT";
    static char text[24];
    std::snprintf(text, sizeof text, "signal %d", signal);
    return text;
}

}  // namespace dw::stopsignal
