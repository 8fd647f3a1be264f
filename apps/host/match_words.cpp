/*
 * Turns the plain numbers of a match into English text. Each function only reads what it is passed
 * and builds a new string, so there is no order of calls to keep. Times go through one shared
 * formatter and counted nouns through one singular/plural helper, which keeps the wording alike in
 * the wave line and both summaries. No returned text ends with a newline, so a caller that wants
 * one adds it.
 */
#include "apps/host/match_words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dw::words {

namespace {
// Only exactly 1 takes the singular, so 0 gives "0 stars".
std::string count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::string clock(double seconds) {
    // Rounding comes before the split into fields, so 59.6 becomes 60 and prints as 1:00 instead
    // of 0:60. Negative times are held at 0.
    const long long s = std::max(0LL, static_cast<long long>(std::llround(seconds)));
    char buf[32];
    // 3725 gives 1:02:05: 3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 = 5.
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

std::string heroName(int n) {
    static const char* names[] = {"Ranger", "Jimmy", "Khatani", "Metalbird", "Vulture", "Spider", "Shynna"};
    // Heroes count from 1 and the array from 0. The bound 7 must follow the length of the array.
    return n >= 1 && n <= 7 ? names[n - 1] : "hero " + std::to_string(n);
}

std::string waveLine(const WaveMoment& m) {
    return "wave " + std::to_string(m.wave) + " at " + clock(m.seconds) + ": " + count(m.enemies, "zombie", "zombies") +
           ", score " + std::to_string(m.score) + ", " + count(m.stars, "star", "stars") + ", " +
           count(m.potions, "potion", "potions") + ", " + count(m.houses, "house", "houses") + " standing";
}

std::string waveSummary(const WaveOutcome& o) {
    std::string s = "Wave-defence match (" + o.scene + "), " + heroName(o.hero) + ", seed " + std::to_string(o.seed) + "\n";
    s += "  reached wave " + std::to_string(o.waves) + " in " + clock(o.seconds) + " of game time\n";
    s += "  score " + std::to_string(o.score) + " (best " + std::to_string(o.highscore) + "), " +
         count(o.stars, "star", "stars") + "\n";
    // A lost match is told as lost even when a next scene is set, because this test comes first.
    if (o.ended) s += "  outcome: all three houses lost; the score went to the board";
    else if (!o.next.empty()) s += "  outcome: left for " + o.next + " with " + count(o.houses, "house", "houses") + " standing";
    else s += "  outcome: still going with " + count(o.houses, "house", "houses") + " standing when the time ran out";
    return s;
}

std::string battleSummary(const BattleOutcome& o) {
    std::string s = std::string("Battle match against ") + (o.modo == 1 ? "zombies" : "fighters") + " (" + o.scene +
                    "), seed " + std::to_string(o.seed) + "\n";
    // The won flag and the place count only once the match is decided.
    if (o.decided && o.won) {
        s += "  outcome: victory after " + clock(o.survived);
    } else if (o.decided) {
        s += "  outcome: out in place " + std::to_string(o.placement) + " after " + clock(o.survived);
    } else {
        s += "  outcome: not decided, " + count(o.alive, "fighter", "fighters") + " still standing";
    }
    if (o.best > 0) s += " (best victory " + clock(o.best) + ")";
    return s;
}

}  // namespace dw::words
