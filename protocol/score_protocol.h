#pragma once
// The score server's wire formats, as pure functions: no engine, no store, so the
// readers can be fuzzed and benchmarked on their own.
//
//   post:  name, score, score2, hash  -> the body "done" exactly means stored
//   fetch: limit=100                  -> rows "name\tscore\textra\n", place order
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/score_row.h"

namespace dw::scoreproto {

inline constexpr int kMaxRows = 100;
inline constexpr const char* kEmptyName = "- Empty -";
inline constexpr const char* kUnknownName = "Unknown";
inline constexpr const char* kPostPath = "/duskward/PHP/postScore.php?";
inline constexpr const char* kFetchPath = "/duskward/PHP/getHighscore.php";

// The key both ends hash with: exactly six decimal digits. The default must
// match the server's; change both for a real deployment.
inline constexpr const char* kDefaultSecretKey = "000000";
bool isSecretKey(std::string_view text);

// MD5 of the bytes of `input`, each digest byte as two upper-case hex digits.
std::string CreateHash(std::string_view input);
std::string toLower(std::string text);

// The post's answer check: the whole body must be "done", nothing more or less.
bool isPostAccepted(std::string_view body);

// The table format has no escape for its separators, so a name keeps them out:
// tabs and line feeds become blanks in what is posted (and hashed).
std::string wireName(std::string_view name);

// Splits at every tab and every line feed alike; "" gives one empty piece.
std::vector<std::string_view> splitPieces(std::string_view body);

// A decimal 32-bit integer with an optional sign and surrounding blanks
// (space, CR, VT, FF); anything else, or a value out of range, is no number.
std::optional<int32_t> parseDecimal(std::string_view text);

struct TableRead {
    int rows = 0;      // complete rows stored, from row 0
    bool bad = false;  // reading stopped at a row that was not name, score, extra
};

// Reads a non-empty fetch answer into `table` (kMaxRows rows). Rows are stored
// whole: a bad row leaves that row and every row after it as they were. When
// the answer was read to its end, the rows after the last one read are emptied.
TableRead applyTableAnswer(std::string_view body, std::span<Highscores_struct> table);

}  // namespace dw::scoreproto
