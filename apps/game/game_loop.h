#pragma once
#include "client/options.h"

namespace dw::game_app {

// The game in a window; falls back to runHeadless when no window can be made.
int runClient(const client::ClientOptions& options);
// The driver's autoplay path, for a machine with no display.
int runHeadless(const client::ClientOptions& options, const std::string& why);

}  // namespace dw::game_app
