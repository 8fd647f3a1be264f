// Fuzzes the driver's line handling: the input is a session, one command per
// line, played by a fresh driver on an in-memory save. Every line gets exactly
// one answer: a single line of valid UTF-8 holding a JSON object with "ok"
// (and an "error" text when it is false). The session is played twice, and the
// answers must be the same: the same commands give the same game.
//
// Whole matches (wavematch, battlematch) are left to the soak, and the score
// server (scores_online) to its own tests; steps beyond a small budget of frames
// and loads are skipped, so that one input stays quick.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "apps/driver/driver.h"
#include "fuzz/fuzz_checks.h"

using fuzzcheck::check;
using json = nlohmann::json;

namespace {

struct Budget {
    long long frames = 600;
    int loads = 4;

    // False for a line this session cannot afford; true (and charged) otherwise.
    bool take(const std::string& line) {
        const json cmd = json::parse(line, nullptr, false);
        if (cmd.is_discarded() || !cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return true;
        const std::string name = cmd["cmd"].get<std::string>();
        if (name == "wavematch" || name == "battlematch" || name == "scores_online") return false;
        if (name == "load") return loads-- > 0;
        if (name == "step" || name == "drag") {
            long long n = 1;
            if (cmd.contains("frames")) {
                const json& f = cmd["frames"];
                if (f.is_number_unsigned()) n = f.get<uint64_t>() > uint64_t(frames) ? frames + 1 : f.get<long long>();
                else if (f.is_number_integer()) n = f.get<long long>();
                else n = 0;  // refused with an error, nothing stepped
            }
            if (n > frames) return false;
            frames -= n > 0 ? n : 0;
        }
        return true;
    }
};

void checkAnswer(const std::string& answer) {
    check(answer.find('\n') == std::string::npos, "an answer is one line");
    check(fuzzcheck::validUtf8(answer), "an answer is valid UTF-8");
    const json a = json::parse(answer, nullptr, false);
    check(!a.is_discarded() && a.is_object(), "an answer is a JSON object");
    check(a.contains("ok") && a["ok"].is_boolean(), "an answer has a true or false \"ok\"");
    if (!a["ok"].get<bool>())
        check(a.contains("error") && a["error"].is_string() && !a["error"].get<std::string>().empty(),
              "a refusal says why");
}

// The answers of one session played by a fresh driver.
std::vector<std::string> play(std::string_view session) {
    std::vector<std::string> answers;
    dw::Driver driver;
    driver.host().installHeadlessAds();
    Budget budget;
    size_t at = 0;
    while (at < session.size() && !driver.quitRequested()) {
        size_t end = session.find('\n', at);
        if (end == std::string_view::npos) end = session.size();
        const std::string line(session.substr(at, end - at));
        at = end + 1;
        if (!budget.take(line)) continue;
        answers.push_back(driver.handleLine(line));
        checkAnswer(answers.back());
    }
    driver.host().save();
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view session(reinterpret_cast<const char*>(data), size);
    const auto first = play(session);
    const auto again = play(session);
    for (size_t i = 0; i < first.size() && i < again.size(); ++i)
        if (first[i] != again[i])
            std::fprintf(stderr, "answer %zu, then again:\n  %s\n  %s\n", i, first[i].c_str(), again[i].c_str());
    check(first == again, "the same session gives the same answers");
    return 0;
}
