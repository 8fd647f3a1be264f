// The web build's fast strtod must give strtod's bits and end pointer for every
// input, the ones it hands on included.
#include "web/shims/fast_strtod.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

int fallbacks = 0;
double countingStrtod(const char* s, char** end) {
    ++fallbacks;
    return std::strtod(s, end);
}

void expectSame(const std::string& text) {
    char* fastEnd = nullptr;
    char* libcEnd = nullptr;
    const double fast = dw::web::fastStrtod(text.c_str(), &fastEnd, countingStrtod);
    const double libc = std::strtod(text.c_str(), &libcEnd);
    uint64_t a, b;
    std::memcpy(&a, &fast, 8);
    std::memcpy(&b, &libc, 8);
    EXPECT_EQ(a, b) << "'" << text << "'";
    EXPECT_EQ(fastEnd - text.c_str(), libcEnd - text.c_str()) << "'" << text << "'";
}

TEST(FastStrtod, AgreesWithStrtodOnEdgeForms) {
    const char* cases[] = {
        "0", "-0", "+0", "-0.0", "0.0e-999", "1", "-1", "  \t\n42", "3.25", "-.5", ".5e1", "5.", ".", "-",
        "", "e5", "1e", "1e+", "1e-", "2E3", "2e-3x", "12abc", "1.5.5", "9007199254740992", "9007199254740993",
        "18446744073709551615", "12345678901234567890", "1e22", "1e23", "1e-22", "1e-23", "123456789e-22",
        "0.016666668", "0.1", "0.2", "0.3", "1.7976931348623157e308", "1e309", "4.9e-324", "1e-400",
        "0x1p3", "-0X10", "inf", "-Infinity", "nan", "NAN(123)", "000000000000000000000000000001.5",
        "0.000000000000000000000000000001", "1e99999999999", "1e-99999999999",
    };
    fallbacks = 0;
    for (const char* c : cases) expectSame(c);
    EXPECT_GT(fallbacks, 0);  // the hard forms did reach the library
}

// Numbers as scene files write them: short decimals, signs, exponents.
TEST(FastStrtod, AgreesWithStrtodOnRandomDecimals) {
    std::mt19937_64 rng(12345);
    fallbacks = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        std::string s;
        if (rng() % 2) s += '-';
        const int intDigits = int(rng() % 8), fracDigits = int(rng() % 12);
        for (int d = 0; d < intDigits; ++d) s += char('0' + rng() % 10);
        if (fracDigits || intDigits == 0) {
            s += '.';
            for (int d = 0; d < fracDigits; ++d) s += char('0' + rng() % 10);
            if (intDigits == 0 && fracDigits == 0) s += '0';
        }
        if (rng() % 4 == 0) s += "e" + std::to_string(int(rng() % 61) - 30);
        expectSame(s);
        if (HasFailure()) return;
    }
    EXPECT_LT(fallbacks, n / 4);  // the fast path is the common one
}

}  // namespace
