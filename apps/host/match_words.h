#pragma once
// A headless match told in words, for a person at a terminal: a line as each
// wave comes, and what the match came to (mode, waves, score, outcome). The
// game without a display and the driver's --readable mode say it alike.
#include <cstdint>
#include <string>

namespace dw::words {

struct WaveMoment {
    int wave = 0;
    double seconds = 0;  // of game time into the match
    int enemies = 0, score = 0, stars = 0, potions = 0, houses = 0;
};

struct WaveOutcome {
    std::string scene;    // the match scene
    uint64_t seed = 0;
    int hero = 0;         // 1..7
    int waves = 0;        // reached
    int score = 0, stars = 0, highscore = 0;
    int houses = 0;       // standing at the end
    double seconds = 0;   // of game time played
    bool ended = false;   // all houses lost (the score went to the board)
    std::string next;     // the scene loaded after the match, if any
};

struct BattleOutcome {
    int modo = 0;           // 0 fighters, 1 zombies
    std::string scene;
    uint64_t seed = 0;
    bool decided = false;
    bool won = false;
    int placement = 0;      // when lost: the place
    double survived = 0;    // seconds
    double best = 0;        // best victory time, 0 = none
    int alive = 0;          // fighters standing at the end
    std::string next;
};

// "m:ss" (or "h:mm:ss") of seconds.
std::string clock(double seconds);
// "wave 3 at 2:31: 12 zombies, score 140, 5 stars, 1 potion, 3 houses standing"
std::string waveLine(const WaveMoment& m);
// A few lines: the mode and hero, then the waves, score and outcome.
std::string waveSummary(const WaveOutcome& o);
std::string battleSummary(const BattleOutcome& o);
// The roster's name of hero n ("hero n" outside 1..7).
std::string heroName(int n);

}  // namespace dw::words
