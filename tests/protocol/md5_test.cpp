#include "protocol/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const std::array<uint8_t, 16>& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Inputs whose padding falls on every side of the 64-byte block edges, where a
// length field written into the wrong block goes unnoticed by short inputs.
TEST(Md5, DigestsAcrossBlockEdges) {
    const struct { size_t length; const char* digest; } cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e"},    {55, "52c0e574e1198de5fe3f8f11440dcb1b"},
        {56, "46c9907fc908ee68b1e7b8e71286a518"},   {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},   {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"},  {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {1000, "10046f077f2082ac19676b8079f1cb1a"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        for (size_t i = 0; i < c.length; ++i) bytes += static_cast<char>((i * 7 + 3) % 256);
        EXPECT_EQ(hex(dw::md5(bytes)), c.digest) << c.length << " bytes";
    }
    EXPECT_EQ(hex(dw::md5("The quick brown fox jumps over the lazy dog")), "9e107d9d372bb6826bd81d3542a419d6");
}

}  // namespace
