#pragma once
#include <string>

#include "apps/game/options.h"

namespace dw::game_app {

// The game: in a window when one can be made (a loop around ClientSession's
// frame with its pacing), else headless with the autoplay controller.
int runGame(const client::ClientOptions& options);

}  // namespace dw::game_app
