// The text renderer's font: advances, wrapping at spaces, UTF-8 decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/font.h"

namespace dw::client {
namespace {

TEST(Text, WrapsAtSpacesAndDecodesUtf8) {
    Font f;
    std::string err;
    ASSERT_TRUE(f.load(DUSKWARD_FONT, &err)) << err;
    EXPECT_GT(f.advance("WWW", 24), f.advance("iii", 24));
    EXPECT_NEAR(f.advance("ab", 48), 2 * f.advance("ab", 24), 0.01f);
    float w = f.advance("Hold the", 24) + 1;
    auto lines = f.wrapLines("Hold the houses until dawn", w, 24);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Hold the");
    for (auto& l : lines) EXPECT_LE(f.advance(l, 24), w);
    EXPECT_EQ(f.wrapLines("a\nb", 0, 24).size(), 2u);
    // Spaces: kept between the words of a line, dropped where it breaks, before its first word and after its last.
    EXPECT_EQ(f.wrapLines("  Hold the houses", w, 24), (std::vector<std::string>{"Hold the", "houses"}));
    EXPECT_EQ(f.wrapLines("Hold  the houses", f.advance("Hold  the", 24) + 1, 24),
              (std::vector<std::string>{"Hold  the", "houses"}));
    EXPECT_EQ(f.wrapLines("Hold the \nhouses", w, 24), (std::vector<std::string>{"Hold the", "houses"}));
    EXPECT_EQ(decodeUtf8("Jo\xC3\xA3o"), (std::vector<uint32_t>{'J', 'o', 0xE3, 'o'}));
    EXPECT_EQ(decodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
    std::vector<GlyphQuad> q;
    f.line("S\xC3\xA3o", 0, 0, 24, q);
    EXPECT_EQ(q.size(), 3u);
}

}  // namespace
}  // namespace dw::client
