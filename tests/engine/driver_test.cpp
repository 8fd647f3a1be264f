// The headless driver: the demo scene played through the driver's own code path,
// and error answers that leave it running.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/driver/driver.h"

using json = nlohmann::json;

namespace {

// Sends JSON commands to a dw::Driver and checks the JSON answers, where "ok" tells success and
// "error" carries the message. The driver keeps its state between commands: a loaded scene
// advances with step, is inspected through object, field and find, and lives beside the store that
// set and get use. The last two tests give the driver a save file in a temporary directory, one
// held by another copy and one filled with bytes that are no save, and follow the notices shown
// for it.
json run(dw::Driver& d, const json& cmd) { return d.handle(cmd); }

TEST(Driver, PlaysTheDemoScene) {
    dw::Driver d;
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
    // The answer to the press already names demo2, but the new scene gets one frame before its
    // Visits text is read.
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
    // 0.25 is a power of two, so a float holds it exactly and the comparison needs no tolerance.
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "f"}, {"type", "float"}})["value"], 0.25);
    EXPECT_EQ(run(d, {{"cmd", "get"}, {"key", "s"}, {"type", "string"}})["value"], "ana");
    // Without a type, get reads an integer. The 0 for an unknown key looks like a stored 0, so
    // "exists" is what tells the two apart.
    auto missing = run(d, {{"cmd", "get"}, {"key", "never"}});
    EXPECT_EQ(missing["value"], 0);
    EXPECT_EQ(missing["exists"], false);
}

TEST(Driver, ErrorsAnswerAndKeepRunning) {
    dw::Driver d;
    // The text in says is a fragment of the message, so the wording around it may change without
    // breaking the case.
    struct Case { json cmd; std::string says; };
    std::vector<Case> cases{
        {{{"cmd", "fly"}}, "unknown command 'fly'"},
        {{{"nocmd", 1}}, "\"cmd\""},
        {{{"cmd", "load"}, {"scene", "nowhere"}}, "no scene named 'nowhere'"},
        {{{"cmd", "load"}}, "'scene' must be given"},
        {{{"cmd", "step"}, {"frames", -1}}, "'frames'"},
        {{{"cmd", "step"}, {"frames", "ten"}}, "'frames'"},
        {{{"cmd", "object"}, {"path", "X"}}, "no scene is loaded"},
        {{{"cmd", "set"}, {"key", "k"}, {"value", "text"}}, "'type'"},
        {{{"cmd", "set"}, {"key", "k"}, {"value", 5000000000LL}}, "32-bit"},
        {{{"cmd", "find"}, {"script", "Nope"}}, "no script named 'Nope'"},
    };
    // One driver takes all the bad commands in turn, so a command that upset its state would show
    // in the cases after it.
    for (auto& c : cases) {
        auto a = run(d, c.cmd);
        EXPECT_EQ(a["ok"], false) << c.cmd.dump();
        // A missing "error" reads as an empty string, in which no fragment is found, so an answer
        // without a message fails here too.
        EXPECT_NE(a.value("error", std::string()).find(c.says), std::string::npos) << a.dump();
    }
    EXPECT_EQ(json::parse(d.handleLine("not json"))["ok"], false);
    ASSERT_TRUE(run(d, {{"cmd", "load"}, {"scene", "demo"}})["ok"]);
    auto a = run(d, {{"cmd", "press"}, {"path", "Loop"}});
    EXPECT_NE(a.value("error", std::string()).find("has no Button"), std::string::npos);
    a = run(d, {{"cmd", "call"}, {"path", "Loop"}, {"method", "nothing"}});
    EXPECT_NE(a.value("error", std::string()).find("has no handler 'nothing'"), std::string::npos);
    EXPECT_EQ(run(d, {{"cmd", "state"}})["scene"], "demo");
}

}  // namespace

namespace {

struct SaveDir {
    std::filesystem::path path;
    SaveDir() {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer that ends in
        // them.
        std::string tmpl = (std::filesystem::temp_directory_path() / "dw-driver-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~SaveDir() {
        // The error_code overload reports a failed removal through ec; the other one would throw
        // out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string notices(dw::Driver& d) { return run(d, {{"cmd", "state"}})["notices"].dump(); }

}  // namespace

// A second copy on a save another copy is using: the driver answers an error; the
// game (a host that steps on) shows a notice and starts once the save is free,
// with the first copy's progress in it.
TEST(Driver, ASecondCopyOnOneSaveSaysSo) {
    // Declared before the drivers and the host, so it is destroyed after them and the directory
    // outlives their use of the save.
    SaveDir dir;
    dw::DriverOptions o;
    o.storePath = (dir.path / "save.db").string();
    auto first = std::make_unique<dw::Driver>(o);
    run(*first, {{"cmd", "set"}, {"key", "star"}, {"value", 150}});

    dw::Driver second(o);
    EXPECT_NE(second.saveProblem().find("another copy of the game is using it"), std::string::npos)
        << second.saveProblem();
    auto a = run(second, {{"cmd", "load"}, {"scene", "demo"}});
    EXPECT_EQ(a["ok"], false);
    EXPECT_NE(a.value("error", std::string()).find("another copy"), std::string::npos) << a.dump();

    dw::Host game(o);
    auto shown = [&] {
        std::string all;
        for (const auto& n : game.engine().notices().list()) all += n.text + "|";
        return all;
    };
    ASSERT_TRUE(game.load("demo"));
    for (int i = 0; i < 120; ++i) game.step();
    EXPECT_EQ(game.engine().scene(), nullptr);  // nothing built over a save not read
    EXPECT_NE(shown().find("waiting for the save: another copy"), std::string::npos) << shown();

    // Frees the save. The refused second driver is still alive here, so it must not be holding the
    // file for the game to get it within 61 steps.
    first.reset();
    for (int i = 0; i < 61; ++i) game.step();
    ASSERT_NE(game.engine().scene(), nullptr);
    EXPECT_EQ(game.engine().scene()->name(), "demo");
    EXPECT_EQ(game.store().getInt("star"), 150);
    EXPECT_EQ(shown(), "");
}

// A damaged save is kept aside; the player is told once where, and the driver's
// log has the store's report.
TEST(Driver, ADamagedSaveIsNamedOnScreenOnceAndInTheLog) {
    SaveDir dir;
    const auto file = dir.path / "save.db";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the driver opens it.
    std::ofstream(file) << "not a save at all, but long enough to look like a file of some sort";
    dw::DriverOptions o;
    o.storePath = file.string();
    dw::Driver d(o);
    const auto aside = d.store().quarantined().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(notices(d).find("the old save was damaged; it was kept as " + aside), std::string::npos)
        << notices(d);
    auto lines = run(d, {{"cmd", "log"}})["lines"].dump();
    EXPECT_NE(lines.find("is unreadable"), std::string::npos) << lines;
    EXPECT_NE(lines.find(aside), std::string::npos) << lines;
    ASSERT_TRUE(run(d, {{"cmd", "load"}, {"scene", "demo"}})["ok"]);
    // At 60 frames a second this is 1260 frames, or 21 s, by which time the notice must have gone.
    run(d, {{"cmd", "step"}, {"frames", 21 * 60}});
    EXPECT_EQ(notices(d), "[]");
}
