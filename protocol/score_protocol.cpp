#include "protocol/score_protocol.h"

#include <cstdio>

#include "protocol/md5.h"

namespace dw {

std::string formatScore(int32_t value) {
    const int64_t wide = value;
    const uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
    return wide < 0 ? "-" + digits : digits;
}

}  // namespace dw

namespace dw::scoreproto {

bool isSecretKey(std::string_view text) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string CreateHash(std::string_view input) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (uint8_t byte : md5(input)) {
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
    }
    return out;
}

std::string toLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isPostAccepted(std::string_view body) { return body == "done"; }

std::string wireName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\t' || c == '\n') c = ' ';
    return out;
}

std::vector<std::string_view> splitPieces(std::string_view body) {
    std::vector<std::string_view> pieces;
    pieces.reserve(body.size() / 4 + 1);
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\t' || body[i] == '\n') {
            pieces.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(body.substr(start));
    return pieces;
}

namespace {
bool blank(char c) { return c == ' ' || c == '\r' || c == '\v' || c == '\f' || c == '\t' || c == '\n'; }
}  // namespace

std::optional<int32_t> parseDecimal(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (b == e) return std::nullopt;
    bool negative = false;
    if (text[b] == '+' || text[b] == '-') {
        negative = text[b] == '-';
        ++b;
    }
    if (b == e) return std::nullopt;
    int64_t value = 0;
    for (size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

TableRead applyTableAnswer(std::string_view body, std::span<Highscores_struct> table) {
    TableRead read;
    const auto pieces = splitPieces(body);
    const size_t count = pieces.size();
    const size_t limit = std::min<size_t>(table.size(), kMaxRows);
    for (size_t i = 0; i < limit; ++i) {
        const size_t at = 3 * i;
        if (at + 2 >= count) {  // the last row has fewer than three pieces
            read.bad = true;
            break;
        }
        const auto score = parseDecimal(pieces[at + 1]);
        const auto extra = score ? parseDecimal(pieces[at + 2]) : std::nullopt;
        if (!score || !extra) {
            read.bad = true;
            break;
        }
        Highscores_struct& row = table[i];
        row.UserName = pieces[at].empty() ? std::string(kUnknownName) : std::string(pieces[at]);
        row.SetScore(*score);
        row.SetScore2(*extra);
        read.rows = static_cast<int>(i + 1);
        // No further row starts before the last piece (a final line feed is optional).
        if (3 * (i + 1) + 1 >= count) break;
    }
    if (!read.bad)
        for (size_t i = static_cast<size_t>(read.rows); i < limit; ++i) {
            table[i].UserName = kEmptyName;
            table[i].SetScore(0);
            table[i].SetScore2(0);
        }
    return read;
}

}  // namespace dw::scoreproto
