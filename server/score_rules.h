#pragma once
// What the score server accepts and answers, as pure functions (no sockets, no
// database), so the rules can be read and tested in one place.
//
//   post:  name, score, score2, hash -> stored when hash = md5(name score score2 secret)
//   fetch: limit                     -> "name\tscore\tscore2\n" rows, best first
//
// Names: one rule, applied when a post is stored and again when a row is served
// (older databases may hold anything). Every byte that does not start a valid
// UTF-8 sequence becomes U+FFFD; every control character (U+0000-U+001F,
// U+007F-U+009F: tab, line feed and NUL included) becomes a blank; the result is
// cut to kMaxNameBytes at a character boundary. The hash is always checked
// against the name exactly as posted.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dw::scoreserver {

inline constexpr size_t kMaxNameBytes = 64;
inline constexpr int kMaxLimit = 100;
inline constexpr const char* kPostPath = "/duskward/PHP/postScore.php";
inline constexpr const char* kFetchPath = "/duskward/PHP/getHighscore.php";

struct ScoreRow {
    int64_t id = 0;
    std::string name;
    int32_t score = 0;
    int32_t score2 = 0;
    int64_t created = 0;  // Unix seconds
};

std::string cleanName(std::string_view raw);
// The key a ban is looked up by: the clean name with ASCII letters lowered.
std::string nameKey(std::string_view cleanName);

enum class PostCheck { ok, badScore, badHash };
struct CheckedPost {
    PostCheck result = PostCheck::badHash;
    ScoreRow row;  // clean name and numbers when ok
};
// `secret` is the six-digit key shared with the game. The hash must be 32
// lower-case hex digits; it is compared in constant time.
CheckedPost checkPost(std::string_view name, std::string_view score, std::string_view score2,
                      std::string_view hash, std::string_view secret);

// "limit" as the game sends it: a decimal number clamped to 1..100; anything
// that is not a number asks for the whole table.
int fetchLimit(std::string_view text);

// The table as the game reads it, rows in the order given.
std::string tableBody(std::span<const ScoreRow> rows);

// application/x-www-form-urlencoded, as browsers and the game write it ('+' is a
// blank, %XX a byte, a malformed escape is kept as it stands). A field given
// twice keeps its last value.
class Form {
public:
    void parse(std::string_view encoded);
    std::string_view get(std::string_view key) const;  // "" when absent
private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace dw::scoreserver
