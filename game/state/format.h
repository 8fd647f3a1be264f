#pragma once
// Number formats shown to the player.
#include <string>
#include <string_view>
#include <vector>

namespace dw::format {

// A digit-placeholder pattern such as "##" or "####": the value rounded to a
// whole number (halves away from zero), no leading zeros, and no digits at all
// when it rounds to 0. Every pattern of '#' alone gives the same text; only
// '#' patterns are accepted (anything else throws std::invalid_argument).
std::string hashes(double value, std::string_view pattern = "##");

// A zero-padded pattern such as "00000000": rounded like hashes(), at least as
// many digits as the pattern has zeros ("-" before them for negatives).
std::string zeros(double value, std::string_view pattern);

// Composite formatting: "{0}", "{1}" ... replaced by the arguments in order;
// "{0:##}" / "{0:0000}" apply the patterns above to a numeric argument;
// "{{" and "}}" stand for braces. A placeholder beyond the arguments or a
// malformed one is kept as it stands, so a bad debug format never throws.
std::string composite(std::string_view format, const std::vector<std::string>& args);

}  // namespace dw::format
