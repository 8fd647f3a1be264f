// Scene files: bad data fails the whole load with one message naming file,
// object and field; copies of templates take their overrides; trees too deep to
// build are refused; every shipped scene loads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/ui.h"
#include "tests/support/headless.h"
#include "tests/support/temp_dir.h"

namespace {

// Loads scene text and shipped scenes through a real Engine and checks both what is refused, with
// which message, and what gets built. A table of broken scenes drives one parameterised test,
// which loads a good scene first and expects it to survive the bad one. Further tests use a small
// script component to see which field values and references a template's copies end up with, and
// generated JSON to probe the limit on nesting. Templates are mostly written inline in the scene
// text, so a case shows both sides of an override in one place.
struct BadCase {
    const char* what;
    const char* json;
    std::vector<std::string> mentions;
};

// Cases print and are named by what they break, not as bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

// Holds no state: each case makes its own store and engine, so no case can see a scene left by
// another.
class SceneFileErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(SceneFileErrors, NamesFileObjectAndField) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    // This scene is what the failed load must leave in place; without it the checks at the end
    // could not tell a kept scene from none at all.
    ASSERT_TRUE(engine.loadSceneFromText("good", R"({"objects":[{"name":"Keep"}]})"));
    std::string err;
    EXPECT_FALSE(engine.loadSceneFromText("bad", GetParam().json, &err)) << GetParam().what;
    // Fragments are matched one by one and in no set order, so a message may be reworded around
    // them as long as file, object and field still appear.
    for (auto& m : GetParam().mentions) EXPECT_NE(err.find(m), std::string::npos) << "'" << m << "' not in: " << err;
    // Nothing half-loaded: the running scene is the one before.
    ASSERT_NE(engine.scene(), nullptr);
    EXPECT_EQ(engine.scene()->name(), "good");
    EXPECT_NE(engine.scene()->findPath("Keep"), nullptr);
}

// The override rows name the object by its path in the scene, such as 'E/Arm', except the last:
// there the fault sits inside template v, so the message says 'v/Arm' though the copy is called E.
// Test names are made from `what`, so keep that text different in each row, as gtest wants unique
// names within a suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFileErrors,
    ::testing::Values(
        BadCase{"syntax", "{\"objects\": [ {\"name\": \"A\" ]}", {"bad (text)", "syntax error", "line 1"}},
        BadCase{"unknown script",
                R"({"objects":[{"name":"Hud","children":[{"name":"Lbl","components":[{"type":"NoSuchScript"}]}]}]})",
                {"bad (text)", "object 'Hud/Lbl'", "unknown component type 'NoSuchScript'"}},
        BadCase{"unknown field", R"({"objects":[{"name":"L","components":[{"type":"Text","txt":"x"}]}]})",
                {"object 'L'", "component 'Text'", "unknown field 'txt'"}},
        BadCase{"wrong type", R"({"objects":[{"name":"L","components":[{"type":"Text","fontSize":"big"}]}]})",
                {"object 'L'", "field 'fontSize'", "expected number"}},
        BadCase{"dangling reference",
                R"({"objects":[{"name":"B","components":[{"type":"Button","onClick":[{"target":"Nowhere","method":"go"}]}]}]})",
                {"object 'B'", "field 'onClick'", "no object at 'Nowhere'"}},
        BadCase{"missing handler",
                R"({"objects":[{"name":"T"},{"name":"B","components":[{"type":"Button","onClick":[{"target":"T","method":"go"}]}]}]})",
                {"object 'B'", "no handler 'go'"}},
        BadCase{"missing template", R"({"objects":[{"name":"E","template":"nope"}]})",
                {"object 'E'", "no template named 'nope'"}},
        BadCase{"template escapes", R"({"objects":[{"name":"E","template":"../../etc/passwd"}]})",
                {"bad template name"}},
        // Overrides on copies of a template.
        BadCase{"override of a component the object lacks",
                R"({"templates":{"u":{"children":[{"name":"Arm","components":[{"type":"Text"}]}]}},
                    "objects":[{"name":"E","template":"u","overrides":{"Arm":{"Image":{"sprite":"x"}}}}]})",
                {"bad (text)", "object 'E/Arm'", "no component 'Image'", "template 'u'"}},
        BadCase{"override of an unknown field",
                R"({"templates":{"u":{"children":[{"name":"Arm","components":[{"type":"Text"}]}]}},
                    "objects":[{"name":"E","template":"u","overrides":{"Arm":{"Text":{"txt":"x"}}}}]})",
                {"object 'E/Arm'", "component 'Text'", "unknown field 'txt'"}},
        BadCase{"override with a wrong value",
                R"({"templates":{"u":{"children":[{"name":"Arm","components":[{"type":"Text"}]}]}},
                    "objects":[{"name":"E","template":"u","overrides":{"Arm":{"Text":{"fontSize":"big"}}}}]})",
                {"object 'E/Arm'", "field 'fontSize'", "expected number"}},
        BadCase{"override of an object the template lacks",
                R"({"templates":{"u":{"children":[{"name":"Arm"}]}},
                    "objects":[{"name":"E","template":"u","overrides":{"Leg":{"active":false}}}]})",
                {"object 'E'", "template 'u' has no object 'Leg'"}},
        BadCase{"override of the copy itself under a path",
                R"({"templates":{"u":{"components":[{"type":"Text"}]}},
                    "objects":[{"name":"E","template":"u","overrides":{".":{"Text":{"text":"x"}}}}]})",
                {"object 'E'", "name objects below the copy"}},
        BadCase{"override key that is no key and no component type",
                R"({"templates":{"u":{"children":[{"name":"Arm"}]}},
                    "objects":[{"name":"E","template":"u","overrides":{"Arm":{"positon":[0,0,0]}}}]})",
                {"object 'E/Arm'", "'positon' is neither an object key nor a component type"}},
        BadCase{"copy naming a component its root lacks",
                R"({"templates":{"u":{"components":[{"type":"Text"}]}},
                    "objects":[{"name":"E","template":"u","Image":{"sprite":"x"}}]})",
                {"object 'E'", "no component 'Image'"}},
        BadCase{"overrides without a template", R"({"objects":[{"name":"E","overrides":{}}]})",
                {"object 'E'", "needs a \"template\""}},
        BadCase{"bad override inside a template",
                R"({"templates":{"u":{"children":[{"name":"Arm","components":[{"type":"Text"}]}]},
                                 "v":{"template":"u","overrides":{"Arm":{"Text":{"txt":"x"}}}}},
                    "objects":[{"name":"E","template":"v"}]})",
                {"object 'v/Arm'", "unknown field 'txt'"}}),
    [](const auto& info) { return dwtest::caseName(info.param.what); });

// A copy of a template with overrides: what it names changes, the rest is the
// template's, references point into the copy, and the template itself stays.
class Probe : public dw::Script {
    DW_COMPONENT(Probe)
public:
    int count = 0;
    float speed = 0;
    // One reference and a list of them, because both must be pointed into the copy: "./Arm"
    // written in a template has to end at the Arm of whichever copy holds the script.
    dw::ObjRef target;
    std::vector<dw::ObjRef> parts;
    // The fields that scene text may set by name; one left out here could not be given in the JSON
    // below.
    static void describe(dw::ScriptInfo<Probe>& s) { DW_FIELDS(s, count, speed, target, parts); }
};
// Lets scene text use "Probe" as a component type, and as a key when a copy changes its fields.
DW_REGISTER(Probe);

// Turns references into paths so that a mismatch prints readably; an empty reference becomes
// "(none)" instead of being followed.
std::vector<std::string> paths(const std::vector<dw::ObjRef>& refs) {
    std::vector<std::string> out;
    for (auto& r : refs) out.push_back(r ? r->path() : "(none)");
    return out;
}

TEST(SceneFiles, CopiesOfATemplateTakeTheirOverrides) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    // Plain takes the template as it is, Custom changes its own root and objects below it, and
    // Heavy copies a template that is itself a changed copy. Templates write references from "./",
    // while Custom's are written from the top of the scene.
    ASSERT_TRUE(engine.loadSceneFromText("t", R"({
      "templates": {
        "unit": {"components": [{"type": "Probe", "count": 1, "speed": 2.5, "target": "./Arm", "parts": ["./Arm"]}],
                 "children": [{"name": "Arm", "position": [1, 0, 0],
                               "components": [{"type": "Text", "text": "arm", "fontSize": 10}]},
                              {"name": "Bag"}]},
        "heavy": {"template": "unit", "Probe": {"speed": 5, "parts": ["./Arm", "./Bag/Pocket"]},
                  "overrides": {"Arm": {"Text": {"fontSize": 30}}, "Bag": {"children": [{"name": "Pocket"}]}}}
      },
      "objects": [
        {"name": "Plain", "template": "unit"},
        {"name": "Custom", "template": "unit", "position": [0, 2, 0],
         "Probe": {"count": 7, "parts": ["Custom/Arm", "Custom/Bag/Extra"]},
         "overrides": {"Arm": {"position": [3, 0, 0], "active": false, "Text": {"text": "long arm"},
                               "children": [{"name": "Hand"}]},
                       "Bag": {"children": [{"name": "Extra", "components": [{"type": "Text", "text": "x"}]}]}}},
        {"name": "Heavy", "template": "heavy"}
      ]})", &err)) << err;
    auto& scene = *engine.scene();
    // Both helpers follow the result of findPath directly, so give them only paths that the scene
    // above builds.
    auto probe = [&](const char* path) { return scene.findPath(path)->getComponent<Probe>(); };
    auto text = [&](const char* path) { return scene.findPath(path)->getComponent<dw::Text>(); };

    EXPECT_EQ(probe("Plain")->count, 1);
    // Compared as pointers: "./Arm" must lead to this copy's Arm, not to the template's or to
    // another copy's.
    EXPECT_EQ(probe("Plain")->target.get(), scene.findPath("Plain/Arm"));
    EXPECT_EQ(text("Plain/Arm")->text, "arm");

    auto* custom = probe("Custom");
    EXPECT_EQ(custom->count, 7);
    EXPECT_FLOAT_EQ(custom->speed, 2.5f);  // not named: the template's
    EXPECT_EQ(custom->target.get(), scene.findPath("Custom/Arm"));
    // An overriding list replaces the template's list; were it appended to ["./Arm"], there would
    // be three entries. The second entry names an object that only this copy's override adds.
    EXPECT_EQ(paths(custom->parts), (std::vector<std::string>{"Custom/Arm", "Custom/Bag/Extra"}));
    EXPECT_FLOAT_EQ(scene.findPath("Custom")->localPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(scene.findPath("Custom/Arm")->localPosition().x, 3.0f);
    EXPECT_FALSE(scene.findPath("Custom/Arm")->activeSelf());
    EXPECT_EQ(text("Custom/Arm")->text, "long arm");
    // The override of Arm names text but not fontSize, so 10 stays: overrides merge field by
    // field, not component by component.
    EXPECT_FLOAT_EQ(text("Custom/Arm")->fontSize, 10.0f);
    EXPECT_EQ(text("Custom/Bag/Extra")->text, "x");
    std::vector<std::string> order;  // the scene's objects in the order the tree reads
    // Keeps just the objects whose path starts with "Custom"; rfind with position 0 can match only
    // at the start.
    for (auto& o : scene.objects())
        if (o->path().rfind("Custom", 0) == 0) order.push_back(o->path());
    // An added child comes after its parent and before the parent's next sibling: Hand, added to
    // Arm, stands ahead of Bag.
    EXPECT_EQ(order, (std::vector<std::string>{"Custom", "Custom/Arm", "Custom/Arm/Hand", "Custom/Bag",
                                               "Custom/Bag/Extra"}));

    // A template that is itself a copy with overrides.
    auto* heavy = probe("Heavy");
    // Values pass through two layers: count 1 comes from unit, while speed 5 and the font size of
    // 30 come from heavy.
    EXPECT_EQ(heavy->count, 1);
    EXPECT_FLOAT_EQ(heavy->speed, 5.0f);
    // Pocket exists only through heavy's override, yet heavy's own "./Bag/Pocket" finds it, and in
    // the copy rather than in the template.
    EXPECT_EQ(paths(heavy->parts), (std::vector<std::string>{"Heavy/Arm", "Heavy/Bag/Pocket"}));
    EXPECT_FLOAT_EQ(text("Heavy/Arm")->fontSize, 30.0f);

    // The template is as written, whatever its copies changed.
    const dw::SceneObject* unit = scene.findTemplate("unit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getComponent<Probe>()->count, 1);
    // Custom added Extra and heavy added Pocket under Bag; a child here would mean that copies
    // share objects with their template.
    EXPECT_EQ(unit->findChild("Bag")->children().size(), 0u);
    EXPECT_EQ(unit->findChild("Arm")->getComponent<dw::Text>()->text, "arm");
}

TEST(SceneFiles, AMatchSceneWithoutARequiredObjectFailsAtLoad) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string text;
    {
        std::ifstream in(engine.contentDir() / "scenes" / "wave0.json");
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    // Without the key the edit below would cut at a meaningless place; an unreadable file also
    // stops here, as its text is empty.
    ASSERT_NE(text.find("\"casa3\""), std::string::npos);
    // Point the third house at nothing, as a careless edit would.
    auto pos = text.find("\"casa3\"");
    auto colon = text.find(':', pos);
    auto end = text.find_first_of(",}", colon);
    // For a line such as "casa3": "House", this leaves "casa3": null, with the comma kept. The
    // search for the end stops at the first comma or brace, so the value itself must contain
    // neither.
    std::string broken = text.substr(0, colon + 1) + " null" + text.substr(end);
    std::string err;
    EXPECT_FALSE(engine.loadSceneFromText("wave0", broken, &err));
    // The whole chain of component, field and reason is matched as one piece, so this also pins
    // the order in which the message gives them.
    EXPECT_NE(err.find("component 'waves': field 'casa3': is required"), std::string::npos) << err;
    // Same engine, same scene name, original text: the refusal came from the null alone, and a
    // failed load does not hinder the next one.
    EXPECT_TRUE(engine.loadSceneFromText("wave0", text, &err)) << err;
}

TEST(SceneFiles, UnknownSceneNamesAreRefusedWithoutTouchingThePath) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    // The name would climb out of a folder if it were joined to a path; it must get the answer
    // given to an unknown name.
    EXPECT_FALSE(engine.loadSceneNow("../secret", &err));
    EXPECT_NE(err.find("no scene named"), std::string::npos);
}

TEST(SceneFiles, EveryShippedSceneLoads) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    auto names = engine.sceneNames();
    ASSERT_FALSE(names.empty());
    // One engine takes them in turn, so each load after the first also replaces a running scene.
    for (auto& n : names) {
        std::string err;
        EXPECT_TRUE(engine.loadSceneNow(n, &err)) << err;
    }
}

TEST(SceneFiles, ObjectTransformsRefuseNumbersAFloatCannotHold) {
    struct Case { const char* object; const char* says; };
    // A float ends near 3.4e38, so 1e39 is a fine JSON number and a fine double but would turn
    // into infinity when narrowed. The last row mixes a string into the list and gets the message
    // about shape instead.
    const Case cases[] = {
        {R"({"name": "A", "position": [0, 1e39, 0]})", "\"position\": 1e+39 does not fit a 32-bit float"},
        {R"({"name": "A", "rotation": [-1e300, 0]})", "\"rotation\": -1e+300 does not fit a 32-bit float"},
        {R"({"name": "A", "scale": 1e39})", "\"scale\": 1e+39 does not fit a 32-bit float"},
        {R"({"name": "A", "scale": [1, "2", 1]})", "\"scale\" must be [x, y, z] or a number"},
    };
    for (const Case& c : cases) {
        dw::SettingsStore store;
        dw::Engine engine(store);
        std::string err;
        EXPECT_FALSE(engine.loadSceneFromText("t", std::string(R"({"objects": [)") + c.object + "]}", &err));
        // Compared whole, unlike the table above, so any change to the wording or to the number's
        // format shows here. The "t (text)" part is the name given to the load call.
        EXPECT_EQ(err, std::string("t (text): object 'A': ") + c.says);
    }
}

// `levels` objects, each the only child of the one before.
std::string nested(int levels, const std::string& innermost = "") {
    // nested(2, X) gives {"name": "n", "children": [{"name": "n", "children": [X]}]}. The closing
    // text is the same for each level, so it can simply grow alongside. With nothing innermost,
    // the deepest object has an empty child list.
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += R"({"name": "n", "children": [)";
        close += "]}";
    }
    return open + innermost + close;
}

TEST(DeepScenes, NestingBeyondTheLimitFailsWithAClearMessage) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    // The limit itself loads; a scene the builder would once have overflowed the stack on does not.
    ASSERT_TRUE(engine.loadSceneFromText("ok", R"({"objects": [)" + nested(99, R"({"name": "leaf"})") + "]}", &err))
        << err;
    std::string path = "n";
    // The path starts with one "n" and the loop adds 98 more, which gives the 99 wrappers; the
    // leaf is then the hundredth name.
    for (int i = 1; i < 99; ++i) path += "/n";
    EXPECT_NE(engine.scene()->findPath(path + "/leaf"), nullptr);
    EXPECT_FALSE(engine.loadSceneFromText("deep", R"({"objects": [)" + nested(30000) + "]}", &err));
    // The start and the end of the message are checked apart, which leaves open how much of the
    // path stands between them. Just 200 characters are printed on failure, since that path can be
    // very long.
    EXPECT_NE(err.find("deep (text): object 'n/n/n/"), std::string::npos) << err.substr(0, 200);
    EXPECT_NE(err.find("': objects nested deeper than 100 levels"), std::string::npos) << err.substr(0, 200);
    EXPECT_EQ(engine.scene()->name(), "ok");
}

TEST(DeepScenes, ATemplateCountsItsOwnLevels) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    // 60 levels of template placed under 50 levels of scene: 110 in all.
    std::string scene = R"({"templates": {"tall": )" + nested(60) + R"(}, "objects": [)" +
                        nested(50, R"({"name": "copy", "template": "tall"})") + "]}";
    // The copy is itself the template's outermost object, so it adds no level: 50 above it and 60
    // from it on make 110. Neither part passes 100 alone, so this fails only if the levels are
    // summed across the copy.
    EXPECT_FALSE(engine.loadSceneFromText("tall", scene, &err));
    EXPECT_NE(err.find("objects nested deeper than 100 levels (with template 'tall')"), std::string::npos) << err;
    scene = R"({"templates": {"tall": )" + nested(60) + R"(}, "objects": [)" +
            nested(30, R"({"name": "copy", "template": "tall"})") + "]}";
    // With 30 wrappers the sum is 90, so the very same template now loads: what counts is the
    // depth at which a copy is placed.
    EXPECT_TRUE(engine.loadSceneFromText("tall", scene, &err)) << err;
}

}  // namespace

namespace {

// The example scene the loader's header shows, as written there ("..." left out).
std::string headerExample() {
    std::ifstream in(std::string(DUSKWARD_SOURCE_DIR) + "/engine/data/scene_loader.h");
    std::string line, json;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "// {") inside = true;
        if (inside) json += line.substr(std::min<size_t>(3, line.size())) + "\n";
        if (inside && line == "// }") break;
    }
    for (size_t at; (at = json.find("[ ... ]")) != std::string::npos;) json.replace(at, 7, "[]");
    return json;
}

}  // namespace

TEST(SceneFiles, TheExampleInTheLoadersHeaderLoads) {
    const std::string json = headerExample();
    ASSERT_NE(json.find("\"objects\""), std::string::npos) << json;
    dwtest::Headless h;
    EXPECT_TRUE(h.load(json));
}

// Scene and template files are parsed once while unchanged; an edit on disk is
// read at the next load, even one that keeps the size.
TEST(SceneFiles, AFileChangedOnDiskIsReadAgain) {
    dwtest::TempDir dir("dw-scenes");
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    auto write = [](const std::filesystem::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    };
    const auto scene = dir / "scenes" / "s.json", tmpl = dir / "templates" / "t.json";
    write(scene, R"({"objects": [{"name": "A", "template": "t"}]})");
    write(tmpl, R"({"name": "T", "tag": "one"})");
    dw::SettingsStore store;
    dw::EngineOptions options;
    options.contentDir = dir.path();
    dw::Engine engine(store, options);
    std::string err;
    auto tagOfA = [&] {
        if (!engine.loadSceneNow("s", &err)) return "load failed: " + err;
        return engine.scene()->findPath("A")->tag;
    };
    EXPECT_EQ(tagOfA(), "one");
    EXPECT_EQ(tagOfA(), "one");
    write(tmpl, R"({"name": "T", "tag": "two"})");  // the same size: the time tells
    std::filesystem::last_write_time(tmpl, std::filesystem::last_write_time(tmpl) + std::chrono::seconds(2));
    EXPECT_EQ(tagOfA(), "two");
    write(scene, R"({"objects": [{"name": "A", "template": "t", "tag": "three"}]})");
    EXPECT_EQ(tagOfA(), "three");
    std::filesystem::remove(tmpl);
    EXPECT_EQ(tagOfA().rfind("load failed", 0), 0u);
    EXPECT_NE(err.find("no template named 't'"), std::string::npos) << err;
}
