// The quick JSON reader gives what the library's reader gives, types included,
// or declines and leaves the text to the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data/json_reader.h"

namespace {

using json = nlohmann::json;

// Equal values of equal types all the way down (json's == takes 1 and 1.0 as one).
::testing::AssertionResult same(const json& a, const json& b, const std::string& at = "$") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << at << ": " << a.type_name() << " against " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " keys against " << b.size();
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return ::testing::AssertionFailure() << at << ": no key " << it.key();
            if (auto r = same(it.value(), b[it.key()], at + "." + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": " << a.size() << " items against " << b.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = same(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(PlainJson, ReadsEveryShippedSceneAndTemplateAsTheLibraryDoes) {
    const std::filesystem::path content = DUSKWARD_SOURCE_DIR "/content";
    int files = 0;
    for (const char* folder : {"scenes", "templates"})
        for (auto& entry : std::filesystem::directory_iterator(content / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            json quick;
            ASSERT_TRUE(dw::readPlainJson(text.str(), quick)) << entry.path();
            EXPECT_TRUE(same(quick, json::parse(text.str()))) << entry.path();
            ++files;
        }
    EXPECT_GT(files, 0);
}

TEST(PlainJson, SmallCasesReadAsTheLibraryReadsThem) {
    const char* cases[] = {
        R"({"a": 1, "b": -2, "c": 0, "d": -0, "e": 1.5, "f": -0.25, "g": 2e3, "h": 1E-2, "i": 18446744073709551615})",
        R"({"x": 1, "x": 2})",  // a repeated key keeps its last value
        R"([[], {}, [[1, [2]], {"k": [true, false, null]}], ""])",
        " \n\t[ 1 ,2\r\n, 3 ]\n ",
        R"("plain text")",
        R"({"say \"hi\"": "a\\b\/c\n\t\r\b\f"})",  // the short escapes
        "0.1",
        "9007199254740993.0",  // rounded as the library rounds it
    };
    for (const char* text : cases) {
        json quick;
        ASSERT_TRUE(dw::readPlainJson(text, quick)) << text;
        EXPECT_TRUE(same(quick, json::parse(text))) << text;
    }
}

TEST(PlainJson, DeclinesWhatItLeavesToTheLibrary) {
    const char* cases[] = {
        R"({"a": "\u00e9"})",               // a \u escape
        "{\"a\": \"caf\xc3\xa9\"}",            // bytes outside ASCII
        R"({"a": 18446744073709551616})",    // beyond 64 bits
        R"({"a": 1,})",                      // malformed: trailing comma
        R"({"a" 1})",                        // malformed: no colon
        "[1, 2",                             // malformed: not closed
        "[01]",                              // malformed: leading zero
        "{} {}",                             // two values
        "",
    };
    for (const char* text : cases) {
        json quick;
        EXPECT_FALSE(dw::readPlainJson(text, quick)) << text;
    }
    std::string deep(300, '[');
    deep += std::string(300, ']');
    json quick;
    EXPECT_FALSE(dw::readPlainJson(deep, quick));
    EXPECT_NO_THROW(json::parse(deep));  // the library reads it
}

}  // namespace
