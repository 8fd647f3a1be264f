// The driver's line handling: every line gets one answer of valid UTF-8, every
// count and number is bounded, and the help names every command there is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "apps/driver/driver.h"

using json = nlohmann::json;

namespace {

constexpr long long kMaxCount = dw::kMaxDriverCount;

// nlohmann's parser refuses ill-formed UTF-8, so a parsed answer is valid UTF-8.
json parsedAnswer(const std::string& line) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line per answer";
    json a = json::parse(line, nullptr, false);
    EXPECT_FALSE(a.is_discarded()) << "not valid JSON in UTF-8: " << line;
    return a;
}

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TEST(DriverHelp, ListsEveryCommandAndEveryListedCommandRuns) {
    const std::string help = output(std::string(DUSKWARD_DRIVER_BIN) + " --help");
    for (const char* name : {"load", "step", "wait_web", "seed", "get", "set", "press", "call", "key", "axis",
                             "touch", "drag", "type", "object", "field", "list", "find", "log", "scenes", "state",
                             "flush", "quit", "help", "autoplay", "wavematch", "battlematch", "scores_online"}) {
        EXPECT_NE(help.find("\n  " + std::string(name)), std::string::npos) << name << " is not in the help";
        EXPECT_TRUE(dw::Driver::commands().count(name)) << name;
    }
    dw::Driver d;
    for (auto& [name, c] : dw::Driver::commands()) {
        EXPECT_FALSE(c.help.empty()) << name;
        if (name == "quit" || name == "wavematch" || name == "battlematch" || name == "scores_online") continue;
        auto a = d.handle({{"cmd", name}});
        EXPECT_EQ(a.value("error", "").find("unknown command"), std::string::npos) << name;
    }
}

TEST(DriverLines, EveryLineIsAnsweredInValidUtf8) {
    const std::string cut = std::string(79, 'x') + "\xc3\xa9" + "tail";  // 'é' straddles byte 80
    struct Case { const char* what; std::string line; bool ok; };
    const Case cases[] = {
        {"blank", "", true},
        {"spaces", "  \t\r", true},
        {"comment", "# a note", true},
        {"indented comment", "   # a note", true},
        {"bad bytes", "abc\xff\xfe", false},
        {"bad bytes in a string", "{\"cmd\":\"load\",\"scene\":\"\xff\"}", false},
        {"cut character", cut, false},
        {"a lone lead byte at the end", "{\"cmd\":\xe2", false},
    };
    dw::Driver d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json a = parsedAnswer(d.handleLine(c.line));
        EXPECT_EQ(a.value("ok", !c.ok), c.ok) << a.dump();
    }
    // The error for the cut line quotes whole characters only.
    json a = parsedAnswer(d.handleLine(cut));
    EXPECT_EQ(a["error"].get<std::string>(), "not a JSON object: " + std::string(79, 'x') + "...");
}

TEST(DriverLines, BytesThatAreNotUtf8FromTheSaveOrASceneFileAreReplaced) {
    const auto dir = std::filesystem::temp_directory_path() / ("dw-utf8-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "bad.json") << "{\"objects\": [{\"name\": \"a\", \"components\": "
                                                  "[{\"type\": \"No\xff\xfeSuch\"}]}]}";
    std::ofstream(dir / "scenes" / "broken.json") << "{\"objects\": [{\"name\": \"\xc3";
    dw::DriverOptions o;
    o.contentDir = dir.string();
    dw::Driver d(o);
    d.store().setString("name", std::string("ana\xc3", 4));

    json saved = parsedAnswer(d.handleLine(R"({"cmd":"get","key":"name","type":"string"})"));
    EXPECT_EQ(saved["value"], "ana\xef\xbf\xbd");  // U+FFFD
    for (const char* scene : {"bad", "broken"}) {
        json a = parsedAnswer(d.handleLine(json{{"cmd", "load"}, {"scene", scene}}.dump()));
        EXPECT_EQ(a["ok"], false) << scene;
        EXPECT_NE(a.value("error", "").find("\xef\xbf\xbd"), std::string::npos) << "the bytes are quoted, replaced: " << a.dump();
    }
    std::filesystem::remove_all(dir);
}

// Counts and numbers are checked before anything runs: no command hangs on a
// huge count, and nothing out of float range reaches the input layer.
TEST(DriverLines, CountsAndNumbersOutOfRangeAreRefused) {
    dw::Driver d;
    ASSERT_TRUE(d.handle({{"cmd", "load"}, {"scene", "demo"}})["ok"]);
    struct Case { json cmd; const char* names; };
    const Case cases[] = {
        {{{"cmd", "drag"}, {"path", "Ground"}, {"frames", 1000000000000LL}}, "'frames'"},
        {{{"cmd", "drag"}, {"path", "Ground"}, {"mouse_x", -1e39}}, "'mouse_x'"},
        {{{"cmd", "step"}, {"frames", UINT64_MAX}}, "'frames'"},
        {{{"cmd", "step"}, {"dt", 1e39}}, "'dt'"},
        {{{"cmd", "axis"}, {"axis", "Mouse X"}, {"value", 1e39}}, "'value'"},
        {{{"cmd", "axis"}, {"axis", "Mouse X"}, {"value", "fast"}}, "'value'"},
        {{{"cmd", "touch"}, {"x", 1e39}, {"y", 0}}, "'x'"},
        {{{"cmd", "touch"}, {"x", 0}, {"y", 0}, {"finger", 1000000000000LL}}, "'finger'"},
        {{{"cmd", "wavematch"}, {"max_seconds", 1e39}}, "'max_seconds'"},
        {{{"cmd", "battlematch"}, {"max_seconds", -1}}, "'max_seconds'"},
        {{{"cmd", "autoplay"}, {"on", "yes"}}, "'on'"},
    };
    for (const auto& c : cases) {
        json a = d.handle(c.cmd);
        EXPECT_EQ(a["ok"], false) << c.cmd.dump();
        EXPECT_NE(a.value("error", "").find(c.names), std::string::npos) << c.cmd.dump() << " -> " << a.dump();
    }
    EXPECT_EQ(d.engine().frameCount(), 0) << "no refused command stepped a frame";
    EXPECT_EQ(d.engine().input().getAxis("Mouse X"), 0.0f);
    // In range, the same commands run.
    EXPECT_EQ(d.handle({{"cmd", "drag"}, {"path", "Ground"}, {"mouse_x", 2.5}, {"frames", 3}})["ok"], true);
    EXPECT_EQ(d.handle({{"cmd", "axis"}, {"axis", "Mouse X"}, {"value", 3.0e38}})["ok"], true);
    EXPECT_EQ(d.engine().frameCount(), 3);

    ASSERT_TRUE(d.handle({{"cmd", "load"}, {"scene", "nome"}})["ok"]);
    json typed = d.handle({{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"backspace", 1000000000000LL}});
    EXPECT_NE(typed.value("error", "").find("'backspace'"), std::string::npos) << typed.dump();
    typed = d.handle({{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", "Ana"}});
    typed = d.handle({{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"backspace", kMaxCount}});
    EXPECT_EQ(typed, (json{{"ok", true}, {"text", ""}}));
}

}  // namespace

namespace {

// Without a display the match is told in words: a line per wave, then the mode,
// waves, score and outcome; no JSON reaches the reader.
TEST(DriverReadable, AMatchIsToldInWords) {
    const std::string out = output(
        "printf '%s\\n' '{\"cmd\":\"wavematch\",\"max_seconds\":95}' '{\"cmd\":\"nope\"}' | " +
        std::string(DUSKWARD_DRIVER_BIN) + " --scene wave0 --autoplay --seed 7 --readable");
    EXPECT_EQ(out.find("\"ok\""), std::string::npos) << out;
    EXPECT_NE(out.find("  wave 1 at 0:30: "), std::string::npos) << out;
    EXPECT_NE(out.find("Wave-defence match (wave0), Ranger, seed 7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  reached wave "), std::string::npos) << out;
    EXPECT_NE(out.find("  outcome: still going with 3 houses standing"), std::string::npos) << out;
    EXPECT_NE(out.find("error: unknown command 'nope'"), std::string::npos) << out;
}

}  // namespace
