// duskward: the desktop game (SDL2 window, OpenGL). See --help.
#include <cstdio>
#include <string>

#include "apps/game/game_loop.h"
#include "apps/host/stop_signal.h"
#include "apps/host/configuration.h"

int main(int argc, char** argv) {
    // First: a stop signal from here on saves before the game ends.
    dw::stopsignal::install();
    dw::client::ClientOptions options;
    std::string error;
    if (!dw::client::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "duskward: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(dw::client::usageText().c_str(), stdout);
        std::fputs(dw::Configuration::help().c_str(), stdout);
        return 0;
    }
    return dw::game_app::runGame(options);
}
