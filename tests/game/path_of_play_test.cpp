// The whole path of play, headless: driver scripts kept under content/paths,
// one command per line, each answer compared with the line's "expect".
//
// Lines starting with '#' are comments, as for the driver's --script. An
// expectation is matched field by field (answer fields not named are free);
// numbers match within a small tolerance; {"$gt": n}, {"$ge": n}, {"$lt": n}
// compare, and {"$contains": [...]} asks a list to hold every item given.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "apps/driver/driver.h"
#include "engine/services/ads.h"
#include "tests/support/temp_dir.h"

namespace {

using json = nlohmann::json;

bool matches(const json& want, const json& got, std::string& why) {
    if (want.is_object() && want.size() == 1 && want.begin().key().rfind('$', 0) == 0) {
        const std::string op = want.begin().key();
        const json& arg = want.begin().value();
        if (op == "$contains") {
            if (!got.is_array()) return why = "not a list: " + got.dump(), false;
            for (auto& item : arg)
                if (std::find(got.begin(), got.end(), item) == got.end())
                    return why = "missing " + item.dump() + " in " + got.dump(), false;
            return true;
        }
        if (!got.is_number() || !arg.is_number()) return why = "not a number: " + got.dump(), false;
        double g = got.get<double>(), a = arg.get<double>();
        bool ok = op == "$gt" ? g > a : op == "$ge" ? g >= a : op == "$lt" ? g < a : false;
        if (op != "$gt" && op != "$ge" && op != "$lt") return why = "unknown operator " + op, false;
        if (!ok) why = got.dump() + " is not " + op + " " + arg.dump();
        return ok;
    }
    if (want.is_object()) {
        if (!got.is_object()) return why = "not an object: " + got.dump(), false;
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (!got.contains(it.key())) return why = "no field '" + it.key() + "'", false;
            if (!matches(it.value(), got[it.key()], why)) return why = it.key() + ": " + why, false;
        }
        return true;
    }
    if (want.is_number() && got.is_number()) {
        double w = want.get<double>(), g = got.get<double>();
        if (std::fabs(w - g) <= 1e-4 * std::max(1.0, std::fabs(w))) return true;
        return why = "got " + got.dump() + ", want " + want.dump(), false;
    }
    if (want != got) return why = "got " + got.dump() + ", want " + want.dump(), false;
    return true;
}

// Runs every command of the file; returns how many lines carried an expectation.
int runPath(dw::Driver& d, const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    std::string line;
    int number = 0, checked = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
        json c = json::parse(line, nullptr, false);
        if (c.is_discarded() || !c.is_object()) {
            ADD_FAILURE() << file.filename() << ":" << number << ": not a JSON object";
            continue;
        }
        if (c.contains("expect")) ++checked;
        json want = c.value("expect", json{{"ok", true}});
        if (!want.contains("ok")) want["ok"] = true;
        c.erase("expect");
        c.erase("comment");
        json got = d.handle(c);
        std::string why;
        EXPECT_TRUE(matches(want, got, why))
            << file.filename().string() << ":" << number << ": " << c.dump() << "\n  " << why
            << "\n  answer: " << got.dump().substr(0, 400);
    }
    return checked;
}

std::filesystem::path pathsDir() { return std::filesystem::path(DUSKWARD_SOURCE_DIR) / "content" / "paths"; }

TEST(PathOfPlay, ExpectationsFailWhenTheAnswerDiffers) {
    std::string why;
    EXPECT_TRUE(matches(json{{"value", 2}}, json{{"value", 2}, {"exists", true}}, why));
    EXPECT_FALSE(matches(json{{"value", 2}}, json{{"value", 3}}, why));
    EXPECT_FALSE(matches(json{{"text", "Ana"}}, json{{"active", true}}, why));
    EXPECT_TRUE(matches(json{{"v", {{"$gt", 0}}}}, json{{"v", 1}}, why));
    EXPECT_FALSE(matches(json{{"v", {{"$gt", 0}}}}, json{{"v", 0}}, why));
    EXPECT_FALSE(matches(json{{"v", {{"$lt", 100}}}}, json{{"v", 100}}, why));
    EXPECT_TRUE(matches(json{{"l", {{"$contains", {"a"}}}}}, json{{"l", {"b", "a"}}}, why));
    EXPECT_FALSE(matches(json{{"l", {{"$contains", {"c"}}}}}, json{{"l", {"b", "a"}}}, why));
    EXPECT_FALSE(matches(json{{"v", {{"$near", 1}}}}, json{{"v", 1}}, why));
}

// A new install from the first scene through a match and the score board back to
// the menu, then the game started again on the same save file.
TEST(PathOfPlay, NewInstallThenSecondStartOnTheSameSave) {
    const dwtest::TempDir dir("dw-path");
    const auto save = dir / "save.db";
    {
        dw::DriverOptions o;
        o.storePath = save.string();
        dw::Driver d(o);
        dw::HeadlessAds ads(d.engine());
        d.engine().setAds(&ads);
        EXPECT_GT(runPath(d, pathsDir() / "new_install.jsonl"), 50);
        EXPECT_EQ(ads.shownCount(), 1) << "one advert, in loadgame1";
    }
    {
        dw::DriverOptions o;
        o.storePath = save.string();
        dw::Driver d(o);
        dw::HeadlessAds ads(d.engine());
        d.engine().setAds(&ads);
        EXPECT_GT(runPath(d, pathsDir() / "second_start.jsonl"), 10);
    }
}

}  // namespace
