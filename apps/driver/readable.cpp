/*
 * Turns the driver's JSON into sentences for a person at a terminal. line() words a single report
 * made during a match, while answer() words the reply that closes a command. Both pull fields out
 * through small tolerant readers, fill the plain structs of match_words.h and leave most of the
 * phrasing to it. An empty string means there is nothing to print.
 */
#include "apps/driver/readable.h"

#include "apps/host/match_words.h"

namespace dw::readable {

using json = nlohmann::json;

namespace {

// A missing key, a value of another type or a j that is no object gives 0, so callers can pass a
// null without testing it first.
int integer(const json& j, const char* key) { return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<int>() : 0; }
double number(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0.0;
}
std::string text(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

words::WaveMoment moment(const json& e) {
    return {integer(e, "wave"), number(e, "time"), integer(e, "enemies"), integer(e, "score"),
            integer(e, "stars"), integer(e, "potions"), integer(e, "houses")};
}

}  // namespace

std::string line(const json& e) {
    const std::string event = text(e, "event");
    if (event == "wave") return "  " + words::waveLine(moment(e));
    if (event == "end") return "  all houses lost at " + words::clock(number(e, "time"));
    if (event == "alive") return "  " + std::to_string(integer(e, "alive")) + " standing at " + words::clock(number(e, "time"));
    if (event == "victory") return "  victory at " + words::clock(number(e, "time"));
    if (event == "placement")
        return "  out in place " + std::to_string(integer(e, "placement")) + " at " + words::clock(number(e, "time"));
    return {};
}

std::string answer(const json& cmd, const json& reply, uint64_t seed) {
    if (!reply.value("ok", false)) return "error: " + text(reply, "error");
    const std::string name = text(cmd, "cmd");
    // A seed in the command wins over the session's. A negative one is not an unsigned number and
    // is ignored.
    if (cmd.contains("seed") && cmd["seed"].is_number_unsigned()) seed = cmd["seed"].get<uint64_t>();
    if (name == "wavematch") {
        words::WaveOutcome o;
        o.scene = text(reply, "scene");
        o.seed = seed;
        o.hero = integer(reply, "CurrentScore2");
        const json& waves = reply.contains("waves") ? reply["waves"] : json();
        const json last = waves.is_array() && !waves.empty() ? waves.back() : json::object();
        const json& end = reply.contains("end") ? reply["end"] : json();
        // The reply carries null for "end" when the match stopped before the houses fell, for
        // example at the time limit.
        o.ended = end.is_object();
        // Figures come from the end report, else from the last wave. With neither, the empty
        // object makes them zero.
        const json& at = o.ended ? end : last;
        o.waves = integer(at, "wave");
        // Without an end report the reply's own score is used, since the last wave's figure dates
        // from when that wave was reported.
        o.score = o.ended ? integer(end, "score") : integer(reply, "CurrentScore");
        o.stars = integer(at, "stars");
        o.houses = integer(at, "houses");
        o.highscore = integer(reply, "highscore");
        o.seconds = number(reply, "gameSeconds");
        o.next = text(reply, "loaded");
        return words::waveSummary(o);
    }
    if (name == "battlematch") {
        words::BattleOutcome o;
        o.modo = integer(reply, "modo");
        o.scene = text(reply, "match");
        o.seed = seed;
        const json& r = reply.contains("result") ? reply["result"] : json();
        o.decided = r.is_object();
        // A null result has no event, so an undecided match is not counted as won.
        o.won = text(r, "event") == "victory";
        o.placement = integer(r, "placement");
        o.survived = number(r, "survived");
        o.best = number(reply, "high");
        // The entries are pairs, and the second number of the last one is the latest count. Any
        // other shape leaves o.alive at its default.
        const json& alive = reply.contains("alive") ? reply["alive"] : json();
        if (alive.is_array() && !alive.empty() && alive.back().is_array() && alive.back().size() == 2)
            o.alive = alive.back()[1].get<int>();
        o.next = text(reply, "loaded");
        return words::battleSummary(o);
    }
    return {};
}

}  // namespace dw::readable
