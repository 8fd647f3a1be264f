// What the score server accepts: names, posts, limits and form fields.
#include <gtest/gtest.h>

#include "protocol/score_protocol.h"
#include "server/score_rules.h"

namespace ss = dw::scoreserver;

namespace {
// checkPost takes the digest in lower case only, while CreateHash can return capitals, so every
// expected hash goes through toLower. The text passed in must already be joined in posting order:
// name, score, score2, secret.
std::string hashOf(const std::string& text) { return dw::scoreproto::toLower(dw::scoreproto::CreateHash(text)); }
}  // namespace

TEST(ScoreRules, NamesAreValidUtf8WithoutControlCharacters) {
    // The UTF-8 bytes of U+FFFD. Cleaning puts one of these in for each rejected byte, not one per
    // bad sequence, so the three-byte surrogate below turns into three of them.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        // The NUL row gives its length, because a std::string made from a plain literal would end
        // at the NUL. The DEL row splits its literal, because the c and 1 after \x7F would be read
        // as more hex digits. In the last row 63 letters and a two-byte character make 65 bytes;
        // cutting at 64 would halve the character, so it is dropped whole and 63 bytes remain.
        std::string raw, clean;
    } cases[] = {
        {"ana", "ana"},
        {"J\xC3\xBAlia \xE2\x98\x85", "J\xC3\xBAlia \xE2\x98\x85"},        // accents and symbols stay
        {"t\tab\nlf\rcr", "t ab lf cr"},                                  // the table's separators never get in
        {std::string("nu\0l", 4), "nu l"},
        {"del\x7F" "c1\xC2\x85", "del c1 "},                              // DEL and C1 controls
        {"\xFF" "x", fffd + "x"},                                         // not a lead byte
        {"\x80", fffd},                                                   // lone continuation
        {"ab\xC3", "ab" + fffd},                                          // cut sequence
        {"\xC0\x80", fffd + fffd},                                        // overlong NUL
        {"\xED\xA0\x80", fffd + fffd + fffd},                             // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},                  // above U+10FFFF
        {"x'); DROP TABLE scores;--", "x'); DROP TABLE scores;--"},
        {std::string(70, 'z'), std::string(64, 'z')},
        {std::string(63, 'z') + "\xC3\xA3", std::string(63, 'z')},        // cut at a character boundary
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ss::cleanName(c.raw), c.clean) << c.raw;
        // Cleaning twice must equal cleaning once, so the spaces and U+FFFD it puts in have to
        // pass its own checks.
        EXPECT_EQ(ss::cleanName(c.clean), c.clean) << "a clean name stays as it is";
    }
    EXPECT_EQ(ss::cleanName(std::string(10000, 'n')).size(), ss::kMaxNameBytes);
}

TEST(ScoreRules, PostsNeedTheirHashAndDecimalScores) {
    const std::string secret = "123456";
    // Here "ana", "12", "3" and the secret are joined with nothing between them.
    const std::string good = hashOf("ana123123456");
    struct Case {
        std::string name, score, score2, hash;
        // Each badScore row carries the hash that matches its odd text, so the refusal can only
        // come from the number check. 2147483648 is one more than a 32-bit int holds. The rows
        // with 31 characters and with one extra show that the whole digest must match, length
        // included.
        ss::PostCheck result;
    } cases[] = {
        {"ana", "12", "3", good, ss::PostCheck::ok},
        {"ana", "12", "3", "", ss::PostCheck::badHash},
        {"ana", "12", "3", good.substr(0, 31), ss::PostCheck::badHash},
        {"ana", "12", "3", good + "0", ss::PostCheck::badHash},
        {"ana", "13", "3", good, ss::PostCheck::badHash},
        {"ana", "12", "3", dw::scoreproto::CreateHash("ana123123456"), ss::PostCheck::badHash},  // upper case
        {"ana", "-7", "0", hashOf("ana-70123456"), ss::PostCheck::ok},
        {"ana", "", "3", hashOf("ana3123456"), ss::PostCheck::badScore},
        {"ana", "12a", "3", hashOf("ana12a3123456"), ss::PostCheck::badScore},
        {"ana", "+12", "3", hashOf("ana+123123456"), ss::PostCheck::badScore},
        {"ana", " 12", "3", hashOf("ana 123123456"), ss::PostCheck::badScore},
        {"ana", "1e3", "3", hashOf("ana1e33123456"), ss::PostCheck::badScore},
        {"ana", "2147483648", "3", hashOf("ana21474836483123456"), ss::PostCheck::badScore},
        {"ana", "12", "x", hashOf("ana12x123456"), ss::PostCheck::badScore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ss::checkPost(c.name, c.score, c.score2, c.hash, secret).result, c.result) << c.score << " " << c.hash;

    // The hash covers the name as posted; what is stored is the clean name.
    const std::string raw = std::string("a\0b", 3);
    // Both ends of the int range are accepted. The NUL is part of the hashed text, so cleaning the
    // name before the hash check would refuse this post.
    const auto p = ss::checkPost(raw, "2147483647", "-2147483648", hashOf(raw + "2147483647-2147483648123456"), secret);
    // The row is read only after this passes, as a refused post has no stored values to compare.
    ASSERT_EQ(p.result, ss::PostCheck::ok);
    EXPECT_EQ(p.row.name, "a b");
    EXPECT_EQ(p.row.score, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is an
    // operator applied after the literal is read.
    EXPECT_EQ(p.row.score2, -2147483647 - 1);
}

TEST(ScoreRules, FetchLimitsAndTheTableFormat) {
    // Whole numbers are clamped to 1..100, so "-5" gives 1 and "100000" gives 100. Text that is
    // not entirely a number falls back to 100, which is why "5x" is not read as 5.
    const std::pair<std::string, int> limits[] = {{"100", 100}, {"37", 37}, {"1", 1},     {"0", 1},   {"-5", 1},
                                                  {"100000", 100}, {"abc", 100}, {"", 100}, {"5x", 100}};
    for (const auto& [text, limit] : limits) EXPECT_EQ(ss::fetchLimit(text), limit) << text;

    // The second row holds a tab and a bad byte, as if stored uncleaned. The table must still come
    // out with three fields per line, so tableBody has to clean names too.
    const ss::ScoreRow rows[] = {{1, "ana", 12, 3, 0}, {2, "old\tname\xFF", -1, 0, 0}};
    EXPECT_EQ(ss::tableBody(rows), "ana\t12\t3\nold name\xEF\xBF\xBD\t-1\t0\n");
}

TEST(ScoreRules, FormFieldsDecodeAsBrowsersWriteThem) {
    ss::Form f;
    // The input mixes good and broken escapes: "+" and "%C3%A3" decode, "%zz" stays as typed, and
    // the cut "1%2" must not spoil the fields after it.
    f.parse("name=ana+b%C3%A3&score=1%2&x&hash=%zz&score=7&empty=");
    EXPECT_EQ(f.get("name"), "ana b\xC3\xA3");
    EXPECT_EQ(f.get("score"), "7");  // the last value counts
    EXPECT_EQ(f.get("hash"), "%zz");
    // A field without "=" and an absent field both read as empty, so get alone cannot tell them
    // apart.
    EXPECT_EQ(f.get("x"), "");
    EXPECT_EQ(f.get("missing"), "");
}
