#pragma once
// A quick reader for the plain JSON that scene and template files are made of.
// The library's own reader spends most of a scene load on lexing, one
// character at a time; this one reads the common subset (ASCII strings with
// the short escapes, numbers, literals, nesting up to a bound) into the same
// values, with the same types, and declines the rest: the caller then reads the
// text with the library, for its full rules and its messages.
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace dw {

// True with `out` set when `text` is one JSON value in the subset; false otherwise.
bool readPlainJson(std::string_view text, nlohmann::json& out);

} // namespace dw
