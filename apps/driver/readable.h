#pragma once
// The driver's --readable mode: the match reports in words (apps/host/match_words.h)
// instead of JSON lines, for a person at a terminal.
#include <nlohmann/json.hpp>
#include <string>

namespace dw::readable {

// A report line of a match command ({"event": "wave", ...}) in words; "" to say nothing.
std::string line(const nlohmann::json& event);
// A command's answer in words: a match's summary, an error; "" for a plain "ok".
std::string answer(const nlohmann::json& command, const nlohmann::json& reply, uint64_t seed);

}  // namespace dw::readable
