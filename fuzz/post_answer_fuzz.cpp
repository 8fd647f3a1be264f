// Fuzzes the post's pieces: the answer check, the name sent on the wire, the
// hash, and the decimal reader (against the standard library's).
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/score_protocol.h"

namespace sp = dw::scoreproto;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// These six characters are what the reference reader trims at both ends, so " 7\n" reads as 7 and
// an inner blank still fails.
bool blank(char c) { return c == ' ' || c == '\r' || c == '\v' || c == '\f' || c == '\t' || c == '\n'; }

// Reference reader: trim blanks, allow one leading '+', then std::from_chars.
std::optional<int32_t> reference(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // Empty or all-blank input is no number, and t[0] below needs at least one character.
    if (s.empty()) return std::nullopt;
    std::string t(s);
    if (t[0] == '+') {
        // std::from_chars takes a leading '-' but no '+', so the plus is dropped by hand. A second
        // sign is refused here, or "+-5" would read as -5.
        t.erase(0, 1);
        if (t.empty() || t[0] == '-' || t[0] == '+') return std::nullopt;
    }
    int32_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used and fit 32 bits: "12x" stops early and 2147483648 is out of
    // range, so both give no value.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    if (t == "-") return std::nullopt;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);

    check(sp::isPostAccepted(body) == (body == "done"));

    const std::string wire = sp::wireName(body);
    check(wire.size() == body.size());
    check(wire.find('\t') == std::string::npos && wire.find('\n') == std::string::npos);
    // The equal sizes checked above keep wire[i] in range.
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] != '\t' && body[i] != '\n') check(wire[i] == body[i]);

    const std::string hash = sp::CreateHash(body);
    check(hash.size() == 32);
    for (char c : hash) check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    check(sp::CreateHash(body) == hash);

    const auto mine = sp::parseDecimal(body);
    const auto theirs = reference(body);
    // Both readers must first agree on whether there is a number, then on its value.
    check(mine.has_value() == theirs.has_value());
    if (mine) check(*mine == *theirs);
    return 0;
}
