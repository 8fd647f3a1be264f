#pragma once
// Whole numbers in plain decimal, as std::to_string writes them ("-12"), into a
// caller's buffer. Labels take numbers every frame, and the WebAssembly build's
// library converts them out of line, several calls each; this stays inline.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dw {

inline std::string_view decimal(long long number, char (&buf)[24]) {
    char* const end = buf + sizeof buf;
    char* p = end;
    unsigned long long u = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                      : static_cast<unsigned long long>(number);
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (; u > 0xFFFFFFFFull; u /= 10) *--p = static_cast<char>('0' + u % 10);
    auto v = static_cast<uint32_t>(u);  // the rest in 32-bit steps, two digits a step
    for (; v >= 100; v /= 100) {
        const char* d = kPairs + 2 * (v % 100);
        *--p = d[1];
        *--p = d[0];
    }
    if (v >= 10) {
        *--p = kPairs[2 * v + 1];
        *--p = kPairs[2 * v];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    if (number < 0) *--p = '-';
    return {p, static_cast<size_t>(end - p)};
}

}  // namespace dw
