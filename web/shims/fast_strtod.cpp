// The wasm libc's strtod computes in 128-bit soft-float long double, which made
// number parsing a large part of every scene load; the linker routes strtod
// here (--wrap=strtod) and the rare hard cases on to the libc's own.
#include "web/shims/fast_strtod.h"

#include <cstdint>

namespace dw::web {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double fastStrtod(const char* text, char** end, StrtodFn fallback) {
    const char* p = text;
    while (space(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return fallback(text, end);

    uint64_t significand = 0;
    int digits = 0, exponent = 0;
    bool any = false;
    auto take = [&](char c) {
        any = true;
        if (significand == 0 && c == '0') return true;  // leading zeros carry no digit
        if (++digits > 19) return false;
        significand = significand * 10 + uint64_t(c - '0');
        return true;
    };
    for (; digit(*p); ++p)
        if (!take(*p)) return fallback(text, end);
    if (*p == '.') {
        for (++p; digit(*p); ++p, --exponent)
            if (!take(*p)) return fallback(text, end);
    }
    if (!any) return fallback(text, end);
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool minus = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (digit(*q)) {  // else the 'e' is not part of the number
            int e = 0;
            for (; digit(*q); ++q) {
                if (e > 100000) return fallback(text, end);
                e = e * 10 + (*q - '0');
            }
            exponent += minus ? -e : e;
            p = q;
        }
    }
    double value;
    if (significand == 0) {
        value = 0.0;
    } else if (significand <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
        value = static_cast<double>(significand);
        value = exponent >= 0 ? value * kPow10[exponent] : value / kPow10[-exponent];
    } else {
        return fallback(text, end);
    }
    if (end) *end = const_cast<char*>(p);
    return negative ? -value : value;
}

}  // namespace dw::web

#ifdef __EMSCRIPTEN__
extern "C" double __real_strtod(const char*, char**);
extern "C" double __wrap_strtod(const char* text, char** end) {
    return dw::web::fastStrtod(text, end, __real_strtod);
}
#endif
