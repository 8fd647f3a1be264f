// The driver's lines: every line gets one answer of valid UTF-8, the help names
// every command there is, and --readable tells a match in words.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "apps/driver/driver.h"
#include "tests/support/temp_dir.h"

using json = nlohmann::json;

namespace {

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
        {"not JSON", "not json", false},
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
    const dwtest::TempDir content("dw-utf8");
    const auto& dir = content.path();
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

// The shipped driver has none of the tests' scripts: every scene it lists
// loads, and the tests' scenes come only with --scenes, beside the game's own.
TEST(DriverScenes, ListsOnlyScenesItCanLoadAndTheTestsAddTheirs) {
    const auto lines = [](const std::string& out) {
        std::vector<json> answers;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) answers.push_back(parsedAnswer(line));
        return answers;
    };
    const std::string driver = DUSKWARD_DRIVER_BIN;
    const auto listed = lines(output("echo '{\"cmd\":\"scenes\"}' | " + driver));
    ASSERT_EQ(listed.size(), 1u);
    const auto scenes = listed[0]["scenes"].get<std::vector<std::string>>();
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), "demo"), scenes.end()) << "a test scene is shipped";
    dwtest::TempDir dir;
    {
        std::ofstream script(dir.file("every.jsonl"));
        for (const auto& name : scenes) script << json{{"cmd", "load"}, {"scene", name}}.dump() << "\n";
    }
    const auto loads = lines(output(driver + " --script " + dir.file("every.jsonl")));
    ASSERT_EQ(loads.size(), scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(loads[i].value("ok", false), true) << scenes[i] << ": " << loads[i];

    // client_test needs no script of the tests'; the demo scenes' scripts are
    // only in the test binaries (Driver.InRangeTheSameCommandsRun plays demo, then nome).
    const auto both = lines(output("printf '%s\\n' '{\"cmd\":\"load\",\"scene\":\"client_test\"}' "
                                   "'{\"cmd\":\"load\",\"scene\":\"nome\"}' | " +
                                   driver + " --scenes " + DUSKWARD_TEST_SCENES_DIR));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].value("ok", false), true) << both[0];
    EXPECT_EQ(both[1].value("ok", false), true) << both[1];
}

}  // namespace
