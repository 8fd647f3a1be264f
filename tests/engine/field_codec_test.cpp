// Every field type read from a scene file and written back as the driver shows
// it, its errors, and numbers that a field cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/ui.h"
#include "tests/support/headless.h"

using json = nlohmann::json;

namespace {

// Puts one field value at a time into a small scene and checks what the field codecs make of it.
// Everything has a field for each kind of value, and its describe() gives the names under which
// scenes and dw::typeOf find them. Good cases load the scene and write the field back to JSON,
// while bad ones must fail the load with an exact message. Needy covers required fields, and
// BareReader calls the codecs directly with numbers that JSON text cannot carry.
enum class Flavour { Plain, Spicy };
// The names stand in enumerator order: "spicy" at index 1 belongs to Flavour::Spicy. The parameter
// has no name because its type alone picks this overload.
constexpr std::array<std::string_view, 2> enumNames(Flavour) { return {"plain", "spicy"}; }

class Everything : public dw::Script {
    DW_COMPONENT(Everything)
public:
    int i = 0;
    float f = 0;
    bool b = false;
    std::string text;
    dw::Vec2 v2;
    dw::Vec3 v3;
    dw::Rect r;
    dw::Color c;
    Flavour e = Flavour::Plain;
    dw::ObjRef o;
    dw::TemplateRef t;
    dw::Ref<dw::Text> label;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> texts;
    std::vector<dw::Vec3> points;
    std::vector<dw::ObjRef> objects;
    std::vector<dw::TemplateRef> templates;
    std::vector<dw::Ref<dw::Text>> labels;
    std::vector<dw::HandlerBinding> calls;
    // Does nothing; it exists so that the calls field has a real handler to name.
    void ping() {}
    static void describe(dw::ScriptInfo<Everything>& s) {
        // The two lists add up, and a member left out of both could not be set from a scene or
        // found by field().
        DW_FIELDS(s, i, f, b, text, v2, v3, r, c, e, o, t, label);
        DW_FIELDS(s, ints, floats, texts, points, objects, templates, labels, calls);
        DW_METHODS(s, ping);
    }
};
DW_REGISTER(Everything);

class Needy : public dw::Script {
    DW_COMPONENT(Needy)
public:
    dw::ObjRef must;
    int optional = 0;
    static void describe(dw::ScriptInfo<Needy>& s) {
        DW_FIELDS(s, optional);
        DW_REQUIRED(s, must);
    }
};
DW_REGISTER(Needy);

// A scene with an Everything on "Holder" whose one field is `field: value`.
std::string sceneWith(const std::string& field, const std::string& value) {
    // The value is pasted in as raw JSON, so a text must bring its own quotes: i with 5 becomes
    // "i": 5. Target has a Text for label to refer to, Plain has none so that a reference to it
    // fails, and tpl is the one template that t can name.
    return R"({"templates": {"tpl": {"name": "tpl"}}, "objects": [
        {"name": "Target", "components": [{"type": "Text"}]},
        {"name": "Plain"},
        {"name": "Holder", "components": [{"type": "Everything", ")" +
           field + R"(": )" + value + "}]}]}";
}

struct Good {
    const char* field;
    const char* value;
    const char* written;  // what the driver answers for the field
};

TEST(FieldCodecs, EachTypeReadsItsValueAndWritesItBack) {
    // Some values come back in another form. A colour of three numbers gains alpha 1, an empty
    // path becomes null, and -3.4e38 is written as the nearest float widened to double, hence the
    // long row of digits.
    const Good cases[] = {
        {"i", "-2147483648", "-2147483648"},
        {"i", "2147483647", "2147483647"},
        {"f", "1.5", "1.5"},
        {"f", "3", "3.0"},
        {"f", "-3.4e38", "-3.3999999521443642e+38"},
        {"b", "true", "true"},
        {"text", "\"h\\u00e9llo\"", "\"h\\u00e9llo\""},
        {"v2", "[1, -2]", "[1.0, -2.0]"},
        {"v3", "[1, 2, 3]", "[1.0, 2.0, 3.0]"},
        {"r", "[0.25, 0.5, 0.75, 1]", "[0.25, 0.5, 0.75, 1.0]"},
        {"c", "[1, 0.5, 0.25]", "[1.0, 0.5, 0.25, 1.0]"},
        {"c", "[1, 0.5, 0.25, 0]", "[1.0, 0.5, 0.25, 0.0]"},
        {"e", "\"spicy\"", "\"spicy\""},
        {"o", "\"Target\"", "\"Target\""},
        {"o", "null", "null"},
        {"o", "\"\"", "null"},
        {"t", "\"tpl\"", "\"tpl\""},
        {"label", "\"Target\"", "\"Target\""},
        {"ints", "[1, -2]", "[1, -2]"},
        {"floats", "[0.5, 2]", "[0.5, 2.0]"},
        {"texts", "[\"a\", \"\"]", "[\"a\", \"\"]"},
        {"points", "[[1, 2, 3]]", "[[1.0, 2.0, 3.0]]"},
        {"objects", "[\"Target\", null]", "[\"Target\", null]"},
        {"templates", "[\"tpl\"]", "[\"tpl\"]"},
        {"labels", "[\"Target\", null]", "[\"Target\", null]"},
        {"calls", R"([{"target": "Holder", "method": "ping"}])", R"([{"method": "ping", "target": "Holder"}])"},
    };
    for (const Good& g : cases) {
        SCOPED_TRACE(std::string(g.field) + " = " + g.value);
        // A fresh world for each case, so nothing from an earlier scene can satisfy a lookup.
        dwtest::Headless h;
        ASSERT_TRUE(h.load(sceneWith(g.field, g.value)));
        auto* holder = h.get<Everything>("Holder");
        ASSERT_NE(holder, nullptr);
        const dw::FieldInfo* f = dw::typeOf<Everything>().field(g.field);
        ASSERT_NE(f, nullptr);
        json written;
        f->write(f->address(*holder), written);
        // Both sides are parsed JSON, so the order of keys in calls and the way a character is
        // escaped do not matter.
        EXPECT_EQ(written, json::parse(g.written)) << written.dump();
    }
}

struct Bad {
    const char* field;
    const char* value;
    const char* says;  // what follows "field 'F': " in the message
};

TEST(FieldCodecs, WrongTypesAndOutOfRangeValuesNameTheFieldAndTheProblem) {
    // The limits are tested just past the edge: 2147483648 is one more than the largest int, and
    // 4294967296 is 2 to the 32nd, which would become 0 if it were cut to 32 bits. The largest
    // float is about 3.403e38, so -3.5e38 is refused while -3.4e38 passes above. In a list, one
    // bad element fails the whole field, as "2" does in [1, "2"].
    const Bad cases[] = {
        // wrong type: the message names the kind the field wants
        {"i", "\"1\"", "expected integer"},
        {"i", "1.5", "expected integer"},
        {"f", "\"x\"", "expected number"},
        {"b", "1", "expected true or false"},
        {"text", "3", "expected text"},
        {"v2", "[1, 2, 3]", "expected [x, y]"},
        {"v3", "[1, 2]", "expected [x, y, z]"},
        {"r", "[0, 0, 1]", "expected [x, y, width, height]"},
        {"c", "[1, 2]", "expected [r, g, b] or [r, g, b, a]"},
        {"e", "1", "expected one of \"plain\", \"spicy\""},
        {"e", "\"sour\"", "'sour' is not one of \"plain\", \"spicy\""},
        {"o", "5", "expected an object path"},
        {"o", "\"Nowhere\"", "no object at 'Nowhere'"},
        {"t", "5", "expected template name"},
        {"t", "\"nope\"", "no template named 'nope'"},
        {"t", "\"../x\"", "bad template name '../x'"},
        {"label", "\"Plain\"", "'Plain' has no Text"},
        {"ints", "\"x\"", "expected list of integers"},
        {"ints", "[1, \"2\"]", "expected list of integers"},
        {"floats", "[true]", "expected list of numbers"},
        {"texts", "[1]", "expected list of texts"},
        {"points", "[[1]]", "expected list of [x, y, z]"},
        {"objects", "[\"Target\", \"Nowhere\"]", "no object at 'Nowhere'"},
        {"templates", "[5]", "expected list of template names"},
        {"labels", "{}", "expected list of paths of objects with a Text"},
        {"calls", R"([{"target": "Holder"}])", "expected list of {\"target\": path, \"method\": name}"},
        {"calls", R"([{"target": "Holder", "method": "nope"}])", "no handler 'nope' on 'Holder'"},
        // out of range: refused, never wrapped or rounded to infinity
        {"i", "2147483648", "2147483648 does not fit a 32-bit integer"},
        {"i", "-2147483649", "-2147483649 does not fit a 32-bit integer"},
        {"i", "18446744073709551615", "18446744073709551615 does not fit a 32-bit integer"},
        {"f", "1e39", "1e+39 does not fit a 32-bit float"},
        {"f", "-3.5e38", "-3.5e+38 does not fit a 32-bit float"},
        {"v2", "[0, 1e39]", "1e+39 does not fit a 32-bit float"},
        {"r", "[0, 0, 1e300, 1]", "1e+300 does not fit a 32-bit float"},
        {"c", "[1, 1, -1e39]", "-1e+39 does not fit a 32-bit float"},
        {"ints", "[1, 4294967296]", "4294967296 does not fit a 32-bit integer"},
        {"floats", "[1e39]", "1e+39 does not fit a 32-bit float"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(std::string(b.field) + " = " + b.value);
        // The engine keeps using the store it is given, so the store is declared first and
        // destroyed last.
        dw::SettingsStore store;
        dw::Engine engine(store);
        std::string err;
        EXPECT_FALSE(engine.loadSceneFromText("t", sceneWith(b.field, b.value), &err));
        // The whole message is compared, with the path down to the field. For i given "1" it
        // reads: t (text): object 'Holder': component 'Everything': field 'i': expected integer.
        EXPECT_EQ(err, std::string("t (text): object 'Holder': component 'Everything': field '") + b.field +
                           "': " + b.says);
    }
}

TEST(FieldCodecs, ARequiredFieldMustBeGivenAndNotEmpty) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    // The text goes straight after the type, so it must begin with a comma.
    auto scene = [](const std::string& fields) {
        return R"({"objects": [{"name": "N", "components": [{"type": "Needy")" + fields + "}]}]}";
    };
    EXPECT_FALSE(engine.loadSceneFromText("t", scene(R"(, "optional": 1)"), &err));
    EXPECT_EQ(err, "t (text): object 'N': component 'Needy': field 'must' is required");
    // A field given as null has a message of its own, different from that of a field left out.
    EXPECT_FALSE(engine.loadSceneFromText("t", scene(R"(, "must": null)"), &err));
    EXPECT_EQ(err, "t (text): object 'N': component 'Needy': field 'must': is required and may not be empty");
    // N refers to itself, which shows that a path may name the object that holds the field.
    EXPECT_TRUE(engine.loadSceneFromText("t", scene(R"(, "must": "N")"), &err)) << err;
}

// A reader that fails with the message alone: values built in code (no JSON
// text can hold them) reach the codecs this way.
class BareReader : public dw::FieldReader {
public:
    // The codecs count on expected() and fail() not returning, so both must throw.
    [[noreturn]] void expected() override { throw std::runtime_error("expected"); }
    [[noreturn]] void fail(const std::string& what) override { throw std::runtime_error(what); }
    dw::SceneObject* object(const json&) override { return nullptr; }
    dw::TemplateRef templateNamed(const std::string&) override { return {}; }
};

TEST(FieldCodecs, NonFiniteNumbersAreRefused) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case { const char* field; json value; };
    const Case cases[] = {
        {"f", nan}, {"f", inf}, {"f", -inf},
        {"v3", json::array({0, nan, 0})},
        {"c", json::array({1, 1, inf})},
        {"floats", json::array({0.5, -inf})},
    };
    Everything holder;
    BareReader reader;
    for (const Case& c : cases) {
        // dump() prints NaN and infinity as null, so the trace of a failing case shows null in
        // their place.
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
        const dw::FieldInfo* f = dw::typeOf<Everything>().field(c.field);
        ASSERT_NE(f, nullptr);
        try {
            f->read(c.value, f->address(holder), reader);
            // Reached when read() returns normally, which means the number was taken.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "expected a finite number");
        }
    }
    // Three of the cases aimed at f; its starting 0 shows that none of them stored anything before
    // throwing.
    EXPECT_EQ(holder.f, 0.0f);
}

}  // namespace
