// The session every app plays through, on the real scene files: a save another
// copy holds or that is damaged is said on screen and in the log, and a scene
// missing at runtime leads back to the menu (or the intro) instead of a loading
// screen that waits for it forever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/driver/driver.h"
#include "engine/services/ads.h"
#include "tests/support/played.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

json run(dw::Driver& d, const json& cmd) { return d.handle(cmd); }

std::string notices(dw::Driver& d) { return run(d, {{"cmd", "state"}})["notices"].dump(); }

// The game's content with one scene taken out (every other file linked in).
struct ContentWithout {
    dwtest::TempDir folder{"dw-content"};
    const fs::path& dir = folder.path();
    explicit ContentWithout(const std::string& scene) {
        const fs::path from = DUSKWARD_CONTENT_DIR;
        fs::create_directories(dir / "scenes");
        for (const auto& e : fs::directory_iterator(from / "scenes"))
            if (e.path().stem() != scene) fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
        for (const auto& e : fs::directory_iterator(from))
            if (e.path().filename() != "scenes") fs::create_symlink(e.path(), dir / e.path().filename());
    }
};

}  // namespace

// A second copy on a save another copy is using: the driver answers an error; the
// game (a host that steps on) shows a notice and starts once the save is free,
// with the first copy's progress in it.
TEST(Host, ASecondCopyOnOneSaveSaysSo) {
    dwtest::TempDir dir("dw-host");
    dw::DriverOptions o = dwtest::testDriverOptions();
    o.storePath = (dir / "save.db").string();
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

    first.reset();
    for (int i = 0; i < 61; ++i) game.step();
    ASSERT_NE(game.engine().scene(), nullptr);
    EXPECT_EQ(game.engine().scene()->name(), "demo");
    EXPECT_EQ(game.store().getInt("star"), 150);
    EXPECT_EQ(shown(), "");
}

// A damaged save is kept aside; the player is told once where, and the driver's
// log has the store's report.
TEST(Host, ADamagedSaveIsNamedOnScreenOnceAndInTheLog) {
    dwtest::TempDir dir("dw-host");
    const auto file = dir / "save.db";
    std::ofstream(file) << "not a save at all, but long enough to look like a file of some sort";
    dw::DriverOptions o = dwtest::testDriverOptions();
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
    run(d, {{"cmd", "step"}, {"frames", 21 * 60}});
    EXPECT_EQ(notices(d), "[]");
}

TEST(Host, AMissingSceneShowsTheErrorAndGoesBackToTheMenuOrTheIntro) {
    struct Case {
        const char* missing;
        const char* from;  // a loading screen that leads to it
        const char* backTo;
    };
    for (const Case& c : {Case{"wave0", "loadgame0", "menu"}, Case{"menu", "loadmenu2", "intro"}}) {
        SCOPED_TRACE(c.missing);
        ContentWithout content(c.missing);
        dw::DriverOptions o;
        o.contentDir = content.dir.string();
        dw::Driver d(o);
        dw::HeadlessAds ads(d.engine());
        d.engine().setAds(&ads);
        ASSERT_TRUE(d.handle({{"cmd", "load"}, {"scene", c.from}})["ok"]);
        auto a = d.handle({{"cmd", "step"}, {"frames", 5 * 60}, {"until_scene", c.backTo}});
        ASSERT_TRUE(a["ok"]) << a.dump();
        auto state = d.handle({{"cmd", "state"}});
        EXPECT_EQ(state["scene"], c.backTo) << state.dump();
        const std::string notices = state["notices"].dump();
        EXPECT_NE(notices.find("could not open a scene: no scene named '" + std::string(c.missing) + "'"),
                  std::string::npos)
            << notices;
        EXPECT_NE(d.engine().lastLoadError().find(c.missing), std::string::npos);
        // The notice passes; the scene it went back to plays on.
        d.handle({{"cmd", "step"}, {"frames", 11 * 60}});
        state = d.handle({{"cmd", "state"}});
        EXPECT_EQ(state["notices"], nlohmann::json::array()) << state.dump();
    }
}
