// The headless driver's commands: the demo scene played through them, store keys
// of each type, and every refused command, which answers an error that names
// what is wrong, changes nothing and leaves the driver running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/driver/driver.h"
#include "tests/support/played.h"

using json = nlohmann::json;

namespace {

json run(dw::Driver& d, const json& cmd) { return d.handle(cmd); }

TEST(Driver, PlaysTheDemoScene) {
    dw::Driver d(dwtest::testDriverOptions());
    ASSERT_TRUE(run(d, {{"cmd", "load"}, {"scene", "demo"}})["ok"]);
    ASSERT_TRUE(run(d, {{"cmd", "step"}, {"frames", 120}})["ok"]);
    EXPECT_EQ(run(d, {{"cmd", "object"}, {"path", "Canvas/Counter"}})["text"], "120");
    EXPECT_EQ(run(d, {{"cmd", "object"}, {"path", "Blinker"}})["active"], true);
    run(d, {{"cmd", "step"}, {"frames", 1}});  // 2 s after its start in frame 1: the routine toggles it
    EXPECT_EQ(run(d, {{"cmd", "object"}, {"path", "Blinker"}})["active"], false);
    EXPECT_EQ(run(d, {{"cmd", "field"}, {"path", "Loop"}, {"field", "toggles"}})["value"], 1);
    auto found = run(d, {{"cmd", "find"}, {"script", "DemoBlinker"}});
    EXPECT_EQ(found["objects"], json::array({"Loop"}));
    auto pressed = run(d, {{"cmd", "press"}, {"path", "Canvas/Next"}});
    EXPECT_EQ(pressed["scene"], "demo2");
    run(d, {{"cmd", "step"}, {"frames", 1}});
    EXPECT_EQ(run(d, {{"cmd", "object"}, {"path", "Canvas/Visits"}})["text"], "Visits: 1");
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "demo_visits"}})["value"], 1);
    auto scenes = run(d, {{"cmd", "scenes"}})["scenes"];
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "demo"), scenes.end());
}

TEST(Driver, StoreKeysOfEachType) {
    dw::Driver d;
    run(d, {{"cmd", "set"}, {"key", "i"}, {"value", -7}});
    run(d, {{"cmd", "set"}, {"key", "f"}, {"type", "float"}, {"value", 0.25}});
    run(d, {{"cmd", "set"}, {"key", "s"}, {"type", "string"}, {"value", "ana"}});
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "i"}})["value"], -7);
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "f"}, {"type", "float"}})["value"], 0.25);
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "s"}, {"type", "string"}})["value"], "ana");
    auto missing = run(d, {{"cmd", "get"}, {"key", "never"}});
    EXPECT_EQ(missing["value"], 0);
    EXPECT_EQ(missing["exists"], false);
}

// ------------------------------------------------------------ refusals

struct Refusal {
    const char* what;
    const char* scene;  // loaded first; "" for none
    json cmd;
    const char* says;   // in the error
    bool whole = false; // the error is exactly `says`
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what << ": " << r.cmd.dump(); }

// Every key of the store and its value.
std::vector<std::pair<std::string, std::optional<dw::SettingsStore::Value>>> contents(dw::SettingsStore& s) {
    std::vector<std::pair<std::string, std::optional<dw::SettingsStore::Value>>> out;
    for (const std::string& k : s.keys()) {
        const dw::SettingsStore::Value* v = s.find(k);
        out.emplace_back(k, v ? std::optional(*v) : std::nullopt);
    }
    return out;
}

class DriverRefuses : public ::testing::TestWithParam<Refusal> {};

// Counts and numbers are checked before anything runs: no command hangs on a
// huge count, nothing out of range reaches the input layer or the store.
TEST_P(DriverRefuses, AnswersAnErrorNamingWhatIsWrongAndChangesNothing) {
    const Refusal& r = GetParam();
    dw::Driver d(dwtest::testDriverOptions());
    ASSERT_TRUE(run(d, {{"cmd", "set"}, {"key", "int"}, {"value", 7}})["ok"]);
    ASSERT_TRUE(run(d, {{"cmd", "set"}, {"key", "float"}, {"type", "float"}, {"value", 0.5}})["ok"]);
    if (*r.scene) {
        ASSERT_TRUE(run(d, {{"cmd", "load"}, {"scene", r.scene}})["ok"]);
    }
    const auto before = contents(d.store());
    const long long frames = d.engine().frameCount();

    json a = run(d, r.cmd);
    EXPECT_EQ(a["ok"], false) << a.dump();
    const std::string error = a.value("error", "");
    if (r.whole) {
        EXPECT_EQ(error, r.says);
    } else {
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }

    EXPECT_EQ(d.engine().frameCount(), frames) << "a refused command stepped a frame";
    EXPECT_EQ(contents(d.store()), before) << "a refused command wrote the store";
    EXPECT_EQ(d.engine().input().getAxis("Mouse X"), 0.0f);
    EXPECT_TRUE(d.engine().input().touches().empty());
    json state = run(d, {{"cmd", "state"}});
    EXPECT_EQ(state["ok"], true) << "the driver runs on";
    if (*r.scene) {
        EXPECT_EQ(state["scene"], r.scene);
    }
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Commands, DriverRefuses,
    ::testing::Values(
        Refusal{"an unknown command", "", {{"cmd", "fly"}}, "unknown command 'fly'"},
        Refusal{"no command", "", {{"nocmd", 1}}, "\"cmd\""},
        Refusal{"a scene that is not there", "", {{"cmd", "load"}, {"scene", "nowhere"}}, "no scene named 'nowhere'"},
        Refusal{"a load without a scene", "", {{"cmd", "load"}}, "'scene' must be given"},
        Refusal{"negative frames", "", {{"cmd", "step"}, {"frames", -1}}, "'frames'"},
        Refusal{"frames in words", "", {{"cmd", "step"}, {"frames", "ten"}}, "'frames'"},
        Refusal{"an object with no scene", "", {{"cmd", "object"}, {"path", "X"}}, "no scene is loaded"},
        Refusal{"a text set without its type", "", {{"cmd", "set"}, {"key", "k"}, {"value", "text"}}, "'type'"},
        Refusal{"a script that is not there", "", {{"cmd", "find"}, {"script", "Nope"}}, "no script named 'Nope'"},
        Refusal{"a press on no button", "demo", {{"cmd", "press"}, {"path", "Loop"}}, "has no Button"},
        Refusal{"a call of no handler", "demo", {{"cmd", "call"}, {"path", "Loop"}, {"method", "nothing"}},
                "has no handler 'nothing'"},
        // Counts and numbers out of range.
        Refusal{"drag frames beyond the count", "demo",
                {{"cmd", "drag"}, {"path", "Ground"}, {"frames", 1000000000000LL}}, "'frames'"},
        Refusal{"drag beyond a float", "demo", {{"cmd", "drag"}, {"path", "Ground"}, {"mouse_x", -1e39}},
                "'mouse_x'"},
        Refusal{"step frames beyond 64 bits", "demo", {{"cmd", "step"}, {"frames", UINT64_MAX}}, "'frames'"},
        Refusal{"a frame time beyond a float", "demo", {{"cmd", "step"}, {"dt", 1e39}}, "'dt'"},
        Refusal{"an axis beyond a float", "demo", {{"cmd", "axis"}, {"axis", "Mouse X"}, {"value", 1e39}},
                "'value'"},
        Refusal{"an axis in words", "demo", {{"cmd", "axis"}, {"axis", "Mouse X"}, {"value", "fast"}}, "'value'"},
        Refusal{"a touch beyond a float", "demo", {{"cmd", "touch"}, {"x", 1e39}, {"y", 0}}, "'x'"},
        Refusal{"a finger beyond the count", "demo",
                {{"cmd", "touch"}, {"x", 0}, {"y", 0}, {"finger", 1000000000000LL}}, "'finger'"},
        Refusal{"a wave match beyond a float", "demo", {{"cmd", "wavematch"}, {"max_seconds", 1e39}},
                "'max_seconds'"},
        Refusal{"a battle match of negative length", "demo", {{"cmd", "battlematch"}, {"max_seconds", -1}},
                "'max_seconds'"},
        Refusal{"autoplay in words", "demo", {{"cmd", "autoplay"}, {"on", "yes"}}, "'on'"},
        Refusal{"backspaces beyond the count", "nome",
                {{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"backspace", 1000000000000LL}}, "'backspace'"},
        // What a store key cannot hold.
        Refusal{"an int just beyond 32 bits", "",
                {{"cmd", "set"}, {"key", "int"}, {"type", "int"}, {"value", 2147483648LL}},
                "'value' does not fit a 32-bit integer", true},
        Refusal{"an int just below 32 bits", "",
                {{"cmd", "set"}, {"key", "int"}, {"type", "int"}, {"value", -2147483649LL}},
                "'value' does not fit a 32-bit integer", true},
        Refusal{"an int of 64 bits", "",
                {{"cmd", "set"}, {"key", "int"}, {"type", "int"}, {"value", std::numeric_limits<uint64_t>::max()}},
                "'value' does not fit a 32-bit integer", true},
        Refusal{"an untyped int beyond 32 bits", "", {{"cmd", "set"}, {"key", "k"}, {"value", 5000000000LL}},
                "32-bit"},
        Refusal{"an int with a fraction", "", {{"cmd", "set"}, {"key", "int"}, {"type", "int"}, {"value", 1.5}},
                "'type' must be int, float or string, and 'value' of that type", true},
        Refusal{"a float beyond its range", "",
                {{"cmd", "set"}, {"key", "float"}, {"type", "float"}, {"value", 1e39}},
                "'value' does not fit a 32-bit float", true},
        Refusal{"a float below its range", "",
                {{"cmd", "set"}, {"key", "float"}, {"type", "float"}, {"value", -1e39}},
                "'value' does not fit a 32-bit float", true},
        Refusal{"an infinite float", "", {{"cmd", "set"}, {"key", "float"}, {"type", "float"}, {"value", kInf}},
                "'value' must be a finite number", true},
        Refusal{"a float that is not a number", "",
                {{"cmd", "set"}, {"key", "float"}, {"type", "float"}, {"value", std::nan("")}},
                "'value' must be a finite number", true}),
    [](const auto& info) { return dwtest::caseName(info.param.what); });

// In range, the commands the refusals name run; the limits themselves are kept.
TEST(Driver, InRangeTheSameCommandsRun) {
    dw::Driver d(dwtest::testDriverOptions());
    ASSERT_TRUE(run(d, {{"cmd", "load"}, {"scene", "demo"}})["ok"]);
    EXPECT_EQ(run(d, {{"cmd", "drag"}, {"path", "Ground"}, {"mouse_x", 2.5}, {"frames", 3}})["ok"], true);
    EXPECT_EQ(run(d, {{"cmd", "axis"}, {"axis", "Mouse X"}, {"value", 3.0e38}})["ok"], true);
    EXPECT_EQ(d.engine().frameCount(), 3);

    EXPECT_TRUE(run(d, {{"cmd", "set"}, {"key", "int"}, {"value", -2147483648LL}})["ok"]);
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "int"}})["value"], -2147483648LL);
    EXPECT_TRUE(run(d, {{"cmd", "set"}, {"key", "float"}, {"type", "float"}, {"value", 3.4e38}})["ok"]);

    ASSERT_TRUE(run(d, {{"cmd", "load"}, {"scene", "nome"}})["ok"]);
    run(d, {{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", "Ana"}});
    json typed = run(d, {{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"backspace", dw::kMaxDriverCount}});
    EXPECT_EQ(typed, (json{{"ok", true}, {"text", ""}}));
}

}  // namespace
