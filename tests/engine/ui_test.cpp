// Labels set every frame: a number or a text of parts reads exactly as the
// string built the plain way, whatever the label read before.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "tests/support/headless.h"

using namespace dw;

TEST(Labels, NumbersAndPartsReadAsTheTextBuiltWhole) {
    dwtest::Headless h;
    ASSERT_TRUE(h.load(R"({"objects": [{"name": "L", "components": [{"type": "Text", "text": ""}]}]})"));
    Ref<Text> label;
    label.set(h.get<Text>("L"));
    ASSERT_TRUE(label);
    struct Case {
        const char* before;
        std::function<void()> set;
        std::string want;
    };
    const Case cases[] = {
        {"", [&] { setText(label, 0); }, "0"},
        {"7", [&] { setText(label, -12); }, "-12"},
        {"-12", [&] { setText(label, -12); }, "-12"},
        {"", [&] { setText(label, LLONG_MIN); }, std::to_string(LLONG_MIN)},
        {"", [&] { setText(label, LLONG_MAX); }, std::to_string(LLONG_MAX)},
        // Either side of where the digits switch to 32-bit steps.
        {"", [&] { setText(label, 4294967295LL); }, "4294967295"},
        {"", [&] { setText(label, 4294967296LL); }, "4294967296"},
        {"", [&] { setText(label, -4294967296LL); }, "-4294967296"},
        {"", [&] { setText(label, 10000000000LL); }, "10000000000"},
        // The parts' start equals the old text, or the old text runs on past them.
        {"Next Wave in 1", [&] { setText(label, {"Next Wave in ", "12", " seconds"}); }, "Next Wave in 12 seconds"},
        {"Next Wave in 12 seconds!", [&] { setText(label, {"Next Wave in ", "12", " seconds"}); },
         "Next Wave in 12 seconds"},
        {"Next Wave in 12 seconds", [&] { setText(label, {"Next Wave in ", "12", " seconds"}); },
         "Next Wave in 12 seconds"},
        {"abc", [&] { setText(label, {"a", "", "bc"}); }, "abc"},
        {"abc", [&] { setText(label, {}); }, ""},
        {"abc", [&] { setText(label, std::string("abd")); }, "abd"},
    };
    for (const Case& c : cases) {
        label->text = c.before;
        c.set();
        EXPECT_EQ(label->text, c.want) << "from '" << c.before << "'";
    }
    // A label the scene leaves out is skipped.
    Ref<Text> none;
    setText(none, 5);
    setText(none, {"x"});
}
