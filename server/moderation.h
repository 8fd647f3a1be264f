#pragma once
// The moderation command: reads and changes the table through its own
// database connection, so it works whether or not a server is running (a
// running server notices within a fraction of a second).
#include <ostream>
#include <string>
#include <vector>

#include "server/config.h"

namespace dw::scoreserver {

// args: the words after "moderate". Returns the process exit code.
int runModeration(const ServerConfig& config, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dw::scoreserver
