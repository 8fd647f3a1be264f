// Bad scene data fails the whole load with one message naming file, object and field.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/ui.h"

namespace {

// Feeds scene text to a real Engine and checks that a refused load returns false, fills the
// caller's error string and leaves the previous scene running. A table of broken scenes drives one
// parameterised test, each row pairing its JSON with the pieces of text the message must hold. The
// plain tests after it edit a shipped scene in memory, ask for a scene by a name that is really a
// path, and load the shipped scenes one after another.
struct BadCase {
    const char* what;
    const char* json;
    std::vector<std::string> mentions;
};

class SceneFileErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(SceneFileErrors, NamesFileObjectAndField) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    // A scene must be running before the bad load, or the last checks would have nothing to
    // compare; Keep shows that its objects survive, not just its name.
    ASSERT_TRUE(engine.loadSceneFromText("good", R"({"objects":[{"name":"Keep"}]})"));
    std::string err;
    EXPECT_FALSE(engine.loadSceneFromText("bad", GetParam().json, &err)) << GetParam().what;
    // Each fragment is searched for on its own, so the wording between fragments may change, but
    // the quotes inside a fragment must match exactly.
    for (auto& m : GetParam().mentions) EXPECT_NE(err.find(m), std::string::npos) << "'" << m << "' not in: " << err;
    // Nothing half-loaded: the running scene is the one before.
    ASSERT_NE(engine.scene(), nullptr);
    EXPECT_EQ(engine.scene()->name(), "good");
    EXPECT_NE(engine.scene()->findPath("Keep"), nullptr);
}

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
        BadCase{"integer out of range",
                R"({"objects":[{"name":"C","components":[{"type":"Text","alignment":99999999999}]}]})",
                {"field 'alignment'", "expected integer"}}));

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
    // Guards the edit below, which needs the key to be there; it also stops the test if the file
    // could not be read, since the text would then be empty.
    ASSERT_NE(text.find("\"casa3\""), std::string::npos);
    // Point the third house at nothing, as a careless edit would.
    auto pos = text.find("\"casa3\"");
    auto colon = text.find(':', pos);
    auto end = text.find_first_of(",}", colon);
    // Swaps only the value: the cut starts after the colon and ends before the next comma or
    // brace, which stays, so the JSON is still well formed and the load fails on the field, not on
    // syntax.
    std::string broken = text.substr(0, colon + 1) + " null" + text.substr(end);
    std::string err;
    EXPECT_FALSE(engine.loadSceneFromText("wave0", broken, &err));
    EXPECT_NE(err.find("component 'waves': field 'casa3': is required"), std::string::npos) << err;
    // The untouched text loads in the same engine, which pins the failure on the null.
    EXPECT_TRUE(engine.loadSceneFromText("wave0", text, &err)) << err;
}

TEST(SceneFiles, UnknownSceneNamesAreRefusedWithoutTouchingThePath) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    EXPECT_FALSE(engine.loadSceneNow("../secret", &err));
    EXPECT_NE(err.find("no scene named"), std::string::npos);
}

TEST(SceneFiles, EveryShippedSceneLoads) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    auto names = engine.sceneNames();
    ASSERT_FALSE(names.empty());
    for (auto& n : names) {
        std::string err;
        EXPECT_TRUE(engine.loadSceneNow(n, &err)) << err;
    }
}

}  // namespace
