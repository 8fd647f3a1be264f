// The apps' command-line parser: values are read exactly or refused with the
// flag named, and the help lists what the parser reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/command_line.h"

namespace {

struct Parsed {
    std::string name;
    uint64_t seed = 0;
    float volume = -1;
    bool quiet = false;
    std::vector<std::string> presses;
    dw::CommandLine line{"usage: test [options]"};
    Parsed() {
        line.text("--name", "NAME", "a name", name)
            .whole("--seed", "N", "a seed", 0, UINT64_MAX, [this](uint64_t n) { seed = n; })
            .number("--volume", "V", "0 to 1", volume, 0, 1)
            .flag("--quiet", "say less", quiet)
            .texts("--press", "PATH", "repeatable", presses);
    }
    bool parse(std::vector<const char*> args, std::string& error) {
        args.insert(args.begin(), "test");
        return line.parse(static_cast<int>(args.size()), const_cast<char**>(args.data()), error);
    }
};

TEST(CommandLine, ReadsEachKindOfValue) {
    Parsed p;
    std::string error;
    ASSERT_TRUE(p.parse({"--seed", "18446744073709551615", "--name", "ana", "--volume", "0.25", "--quiet", "--press",
                         "a", "--press", "b"}, error)) << error;
    EXPECT_EQ(p.seed, UINT64_MAX) << "all 64 bits, no rounding through a double";
    EXPECT_EQ(p.name, "ana");
    EXPECT_FLOAT_EQ(p.volume, 0.25f);
    EXPECT_TRUE(p.quiet);
    EXPECT_EQ(p.presses, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(p.line.helpAsked());
    ASSERT_TRUE(p.parse({"-h"}, error));
    EXPECT_TRUE(p.line.helpAsked());
}

TEST(CommandLine, RefusesWhatItCannotReadAndNamesTheFlag) {
    struct Case { std::vector<const char*> args; const char* says; };
    const Case cases[] = {
        {{"--jump"}, "unknown option '--jump'"},
        {{"--name"}, "--name needs a value"},
        {{"--seed", "-1"}, "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "--seed: '18446744073709551616' is not a whole number"},
        {{"--seed", "1e3"}, "--seed: '1e3' is not a whole number"},
        {{"--volume", "nan"}, "--volume: 'nan' is not a number from 0 to 1"},
        {{"--volume", "0.5x"}, "--volume: '0.5x' is not a number from 0 to 1"},
        {{"--volume", ""}, "--volume: '' is not a number"},
        {{"--quiet=1"}, "--quiet takes no value"},
        {{"--seed=x"}, "--seed: 'x' is not a whole number"},
        {{"extra"}, "unknown option 'extra'"},
    };
    for (const Case& c : cases) {
        Parsed p;
        std::string error;
        EXPECT_FALSE(p.parse(c.args, error)) << c.says;
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
}

TEST(CommandLine, TakesJoinedValuesTogglesWordsAndRefusals) {
    std::string mode = "unset";
    bool on = false;
    std::vector<std::string> words, errors;
    dw::CommandLine line("usage: t");
    line.underscoresAsDashes()
        .positional(words)
        .toggle("--fast-mode", "a switch", [&](const std::string& v) {
            if (v != "1" && v != "0") return std::string("'" + v + "' is not 0 or 1");
            mode = v;
            return std::string();
        })
        .flag("--on", "on", on)
        .refused("--password", "(password)", "never here", "not on the command line");
    EXPECT_TRUE(line.parse({"list", "--fast_mode", "5", "--on"}, errors));
    EXPECT_EQ(mode, "1");
    EXPECT_TRUE(on);
    EXPECT_EQ(words, (std::vector<std::string>{"list", "5"}));
    EXPECT_TRUE(line.parse({"--fast-mode=0"}, errors));
    EXPECT_EQ(mode, "0");
    EXPECT_FALSE(line.parse({"--password=abc", "--fast-mode=2", "--nope"}, errors));
    EXPECT_EQ(errors, (std::vector<std::string>{"--password: not on the command line",
                                                "--fast-mode: '2' is not 0 or 1", "unknown option '--nope'"}));
    EXPECT_NE(line.help().find("  (password)   never here\n"), std::string::npos) << line.help();
}

TEST(CommandLine, TheHelpListsEveryFlagAligned) {
    Parsed p;
    EXPECT_EQ(p.line.help(),
              "usage: test [options]\n"
              "  --name NAME   a name\n"
              "  --seed N      a seed\n"
              "  --volume V    0 to 1\n"
              "  --quiet       say less\n"
              "  --press PATH  repeatable\n"
              "  --help        this text\n");
}

}  // namespace
