#pragma once
// One row of a score table. Scores are only ever set through SetScore/SetScore2
// (or by copying a whole row), so the texts always match the numbers.
#include <cstdint>
#include <string>

namespace dw {

// "{0:00000000}": at least eight digits with leading zeros, a minus sign in front.
std::string formatScore(int32_t value);

struct Highscores_struct {
    std::string UserName;
    int32_t Score = 0;
    int32_t Score2 = 0;
    std::string ScoreTxt;
    std::string ScoreTxt2;

    void SetScore(int32_t value) {
        Score = value;
        ScoreTxt = formatScore(value);
    }
    void SetScore2(int32_t value) {
        Score2 = value;
        ScoreTxt2 = formatScore(value);
    }
    bool operator==(const Highscores_struct&) const = default;
};

}  // namespace dw
