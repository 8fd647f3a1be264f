#include "server/score_rules.h"

#include <algorithm>

#include "protocol/score_protocol.h"

namespace dw::scoreserver {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 (overlong forms, surrogates
// and code points above U+10FFFF are not valid).
size_t utf8Length(std::string_view s, size_t i, uint32_t& cp) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. cp may be half
    // built when 0 is returned, so callers test the length first.
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    size_t n;
    uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 decodes to 0, below the 0x800 minimum for
    // three bytes, and F4 90 80 80 decodes to 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool isControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool digitsOnly(std::string_view text) {
    // This checks the character set only and admits a minus at any position, so checkPost also
    // needs parseDecimal to succeed.
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decodeComponent(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 &&
                   hexValue(in[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string cleanName(std::string_view raw) {
    std::string out;
    out.reserve(std::min(raw.size(), kMaxNameBytes + 3));
    for (size_t i = 0; i < raw.size();) {
        uint32_t cp = 0;
        const size_t n = utf8Length(raw, i, cp);
        std::string_view piece;
        if (n == 0) {
            piece = "\xEF\xBF\xBD";
            // Only one byte is skipped, so decoding resumes at the very next one: E2 82 followed
            // by A yields two U+FFFD and then A.
            i += 1;
        } else if (isControl(cp)) {
            piece = " ";
            i += n;
        } else {
            piece = raw.substr(i, n);
            i += n;
        }
        // The limit counts output bytes, as a bad byte grows from one to three. With 63 bytes
        // written, a two-byte character would make 65, so the name ends at 63.
        if (out.size() + piece.size() > kMaxNameBytes) break;
        out += piece;
    }
    return out;
}

std::string nameKey(std::string_view name) {
    std::string key(name);
    // Bytes of multi-byte characters are all 0x80 or higher and stay untouched, so the key remains
    // valid UTF-8 if the name was.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

CheckedPost checkPost(std::string_view name, std::string_view score, std::string_view score2,
                      std::string_view hash, std::string_view secret) {
    CheckedPost out;
    const auto s = scoreproto::parseDecimal(score), s2 = scoreproto::parseDecimal(score2);
    if (!s || !s2 || !digitsOnly(score) || !digitsOnly(score2)) {
        out.result = PostCheck::badScore;
        return out;
    }
    std::string input;
    input.reserve(name.size() + score.size() + score2.size() + secret.size());
    // The texts go in as posted, not reformatted from the parsed numbers, since any changed byte
    // would give another hash.
    input.append(name).append(score).append(score2).append(secret);
    const std::string expected = scoreproto::toLower(scoreproto::CreateHash(input));
    // Constant time: the hash is the only proof that the post came from the game.
    unsigned diff = static_cast<unsigned>(expected.size() ^ hash.size());
    // The loop length depends on the expected hash alone. A short hash is padded with zeros, and a
    // longer one already differs through the sizes: 32 ^ 33 = 1.
    for (size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ (i < hash.size() ? hash[i] : 0));
    // Without the empty test, an empty expected hash would match an empty posted one.
    if (expected.empty() || diff != 0) {
        out.result = PostCheck::badHash;
        return out;
    }
    out.result = PostCheck::ok;
    out.row.name = cleanName(name);
    out.row.score = *s;
    out.row.score2 = *s2;
    return out;
}

int fetchLimit(std::string_view text) {
    if (const auto l = scoreproto::parseDecimal(text)) return std::clamp(*l, 1, kMaxLimit);
    return kMaxLimit;
}

std::string tableBody(std::span<const ScoreRow> rows) {
    std::string body;
    body.reserve(rows.size() * 24);
    for (const auto& r : rows) {
        // Cleaning leaves no tab or line feed in the name, so each row keeps exactly three fields
        // on one line.
        body += cleanName(r.name);
        body += '\t';
        body += std::to_string(r.score);
        body += '\t';
        body += std::to_string(r.score2);
        body += '\n';
    }
    return body;
}

void Form::parse(std::string_view encoded) {
    size_t start = 0;
    // An end at the last byte sets start to size + 1, which stops the loop; start equal to size
    // just yields an empty pair.
    while (start <= encoded.size()) {
        size_t end = encoded.find('&', start);
        if (end == std::string_view::npos) end = encoded.size();
        const std::string_view pair = encoded.substr(start, end - start);
        if (!pair.empty()) {
            // Splitting comes before decoding, so an escaped %26 or %3D stays part of its field.
            // Only the first '=' separates: "a=b=c" gives "b=c", and a pair without one becomes a
            // key with an empty value.
            const size_t eq = pair.find('=');
            std::string key = decodeComponent(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1));
            auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == key; });
            // Fields from earlier parse calls are kept, so when the query is parsed before the
            // body, the body's value wins.
            if (it != fields_.end()) it->second = std::move(value);
            else fields_.emplace_back(std::move(key), std::move(value));
        }
        start = end + 1;
    }
}

std::string_view Form::get(std::string_view key) const {
    for (const auto& [k, v] : fields_)
        if (k == key) return v;
    return {};
}

}  // namespace dw::scoreserver
