// The score server's formats on their own: hash, score text, answer checks.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "protocol/score_protocol.h"

namespace sp = dw::scoreproto;
using dw::Highscores_struct;

namespace {
std::array<Highscores_struct, 100> stored() {
    std::array<Highscores_struct, 100> t;
    for (int i = 0; i < 100; ++i) {
        t[i].UserName = "old" + std::to_string(i);
        t[i].SetScore(500 - i);
        t[i].SetScore2(4);
    }
    return t;
}
}  // namespace

TEST(HighScoresProtocol, HashIsUpperHexMd5OfTheUtf8Bytes) {
    EXPECT_EQ(sp::CreateHash("ana123000000"), "868229B5E6A0C5D6D4EED55D31BE7EA1");
    EXPECT_EQ(sp::CreateHash(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(sp::toLower(sp::CreateHash("ana123123456")), "6944359cd5b708d198d0fbc0b9ef1254");
}

TEST(HighScoresProtocol, ScoreTextHasAtLeastEightDigitsAndItsSign) {
    const std::pair<int32_t, const char*> cases[] = {
        {123, "00000123"}, {0, "00000000"}, {-123, "-00000123"}, {123456789, "123456789"},
        {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(dw::formatScore(v), text) << v;
    Highscores_struct row;
    row.SetScore(7);
    row.SetScore2(-3);
    EXPECT_EQ(row.ScoreTxt, "00000007");
    EXPECT_EQ(row.ScoreTxt2, "-00000003");
}

TEST(HighScoresProtocol, OnlyTheExactWordDoneIsAccepted) {
    EXPECT_TRUE(sp::isPostAccepted("done"));
    for (const char* no : {"done\n", "Done", " done", "done ", "DONE", "", "ok"}) EXPECT_FALSE(sp::isPostAccepted(no)) << no;
}

TEST(HighScoresProtocol, DecimalPiecesAreSignedThirtyTwoBitIntegers) {
    EXPECT_EQ(sp::parseDecimal("12"), 12);
    EXPECT_EQ(sp::parseDecimal(" -7\r"), -7);
    EXPECT_EQ(sp::parseDecimal("+3"), 3);
    EXPECT_EQ(sp::parseDecimal("-2147483648"), INT_MIN);
    for (const char* bad : {"", " ", "x", "1x", "1 2", "2147483648", "-2147483649", "+", "--1", "0x10", "1e3", "١"})
        EXPECT_FALSE(sp::parseDecimal(bad).has_value()) << bad;
}

TEST(HighScoresProtocol, TableAnswersFillRowsOrStopAtTheFirstBadRow) {
    struct Case {
        const char* what;
        std::string body;
        int rows;
        bool bad;
        std::vector<std::pair<std::string, int>> first;  // names and scores of the first rows
    };
    std::string many;
    for (int i = 0; i < 105; ++i) many += "p" + std::to_string(i) + "\t" + std::to_string(1000 - i) + "\t1\n";
    const Case cases[] = {
        {"three pieces", "ana\t12\t3", 1, false, {{"ana", 12}}},
        {"final line feed", "ana\t12\t3\nbob\t5\t1\n", 2, false, {{"ana", 12}, {"bob", 5}}},
        {"CR before LF", "ana\t12\t3\r\nbob\t5\t1\r\n", 2, false, {{"ana", 12}, {"bob", 5}}},
        {"empty name", "\t7\t1\n", 1, false, {{"Unknown", 7}}},
        {"bad score piece", "ana\t12\t3\nbob\tlots\t1\ncid\t4\t1\n", 1, true, {{"ana", 12}, {"old1", 499}}},
        {"bad extra piece", "ana\t12\t3\nbob\t9\tx\n", 1, true, {{"ana", 12}, {"old1", 499}}},
        {"short last row", "ana\t12\t3\nbob\t5", 1, true, {{"ana", 12}, {"old1", 499}}},
        {"one piece", "garbage", 0, true, {{"old0", 500}}},
        {"line feed only", "\n", 0, true, {{"old0", 500}}},
        {"a name holding a tab shifts the pieces", "an\tna\t12\t3\nbob\t5\t1\n", 0, true, {{"old0", 500}}},
        {"more than 100 rows", many, 100, false, {{"p0", 1000}, {"p1", 999}}},
    };
    for (const auto& c : cases) {
        auto t = stored();
        const auto read = sp::applyTableAnswer(c.body, t);
        EXPECT_EQ(read.rows, c.rows) << c.what;
        EXPECT_EQ(read.bad, c.bad) << c.what;
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(t[i].UserName, c.first[i].first) << c.what << " row " << i;
            EXPECT_EQ(t[i].Score, c.first[i].second) << c.what << " row " << i;
            EXPECT_EQ(t[i].ScoreTxt, dw::formatScore(t[i].Score)) << c.what;
        }
        const auto before = stored();
        for (int i = read.rows; i < 100; ++i) {
            if (c.bad) EXPECT_EQ(t[i], before[i]) << c.what << " row " << i << " must be kept";
            else EXPECT_TRUE(t[i].UserName == "- Empty -" && t[i].Score == 0 && t[i].Score2 == 0) << c.what << " row " << i;
        }
    }
    auto t = stored();
    sp::applyTableAnswer(many, t);
    EXPECT_EQ(t[99].UserName, "p99");
    EXPECT_EQ(t[99].Score2, 1);
}

TEST(HighScoresProtocol, WireNameBlanksOnlyTheTableSeparators) {
    EXPECT_EQ(sp::wireName("a\tb\nc\rd Jo\xC3\xA3o"), "a b c\rd Jo\xC3\xA3o");
}
