#include "game/state/format.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "base/decimal.h"

namespace dw::format {

namespace {

// Round half away from zero, as the game's numeric formats do.
long long roundAway(double v) {
    // NaN and infinities become 0, which hashes then shows as empty text.
    if (!std::isfinite(v)) return 0;
    double r = std::round(v);  // std::round rounds halves away from zero
    // Clamped before the cast, since converting a double beyond the range of long long is
    // undefined.
    if (r > 9.0e18) return static_cast<long long>(9.0e18);
    if (r < -9.0e18) return static_cast<long long>(-9.0e18);
    return static_cast<long long>(r);
}

bool all(std::string_view s, char c) {
    if (s.empty()) return false;
    for (char x : s)
        if (x != c) return false;
    return true;
}

}  // namespace

std::string hashes(double value, std::string_view pattern) {
    if (!all(pattern, '#')) throw std::invalid_argument("not a '#' pattern: " + std::string(pattern));
    long long n = roundAway(value);
    if (n == 0) return {};
    char digits[24];
    return std::string(decimal(n, digits));
}

std::string zeros(double value, std::string_view pattern) {
    if (!all(pattern, '0')) throw std::invalid_argument("not a '0' pattern: " + std::string(pattern));
    long long n = roundAway(value);
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Pads the digits before the sign goes on, so -7 with "000" becomes "-007"; longer numbers are
    // not cut.
    if (digits.size() < pattern.size()) digits.insert(0, pattern.size() - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

std::string composite(std::string_view f, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(f.size() + 16);
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '{' && i + 1 < f.size() && f[i + 1] == '{') { out += '{'; ++i; continue; }
        if (c == '}' && i + 1 < f.size() && f[i + 1] == '}') { out += '}'; ++i; continue; }
        if (c != '{') { out += c; continue; }
        size_t close = f.find('}', i);
        if (close == std::string_view::npos) { out.append(f.substr(i)); break; }
        std::string_view inner = f.substr(i + 1, close - i - 1);
        std::string_view idx = inner.substr(0, inner.find(':'));
        std::string_view pat = inner.size() > idx.size() ? inner.substr(idx.size() + 1) : std::string_view{};
        // At most 8 digits are accepted, so stoul cannot overflow. Any other index maps to
        // args.size() and the placeholder is copied out unchanged, braces included.
        bool numeric = !idx.empty() && idx.size() < 9;
        for (char d : idx) numeric &= d >= '0' && d <= '9';
        size_t k = numeric ? static_cast<size_t>(std::stoul(std::string(idx))) : args.size();
        if (k >= args.size()) { out.append(f.substr(i, close - i + 1)); i = close; continue; }
        const std::string& a = args[k];
        if (pat.empty()) {
            out += a;
        } else {
            char* end = nullptr;
            double v = std::strtod(a.c_str(), &end);
            // The whole argument must parse: "3.6" under "##" gives "4", while "3.6s" is inserted
            // as it is.
            bool isNumber = !a.empty() && end && *end == '\0';
            if (isNumber && all(pat, '#')) out += hashes(v, pat);
            else if (isNumber && all(pat, '0')) out += zeros(v, pat);
            else out += a;
        }
        i = close;
    }
    return out;
}

}  // namespace dw::format
