// A scene missing at runtime: the loading screens used to wait for it forever.
// Now the player is told and goes back to the menu, or to the intro when the
// menu itself is missing. Real scene files, with one of them taken away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "apps/driver/driver.h"
#include "engine/ads.h"

namespace fs = std::filesystem;

namespace {

// The game's content with one scene taken out (every other file linked in).
struct ContentWithout {
    fs::path dir;
    explicit ContentWithout(const std::string& scene) {
        std::string tmpl = (fs::temp_directory_path() / "dw-content-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        const fs::path from = DUSKWARD_CONTENT_DIR;
        fs::create_directories(dir / "scenes");
        for (const auto& e : fs::directory_iterator(from / "scenes"))
            if (e.path().stem() != scene) fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
        for (const auto& e : fs::directory_iterator(from))
            if (e.path().filename() != "scenes") fs::create_symlink(e.path(), dir / e.path().filename());
    }
    ~ContentWithout() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

TEST(SceneRecovery, AMissingSceneShowsTheErrorAndGoesBackToTheMenuOrTheIntro) {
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
        d.engine().addService(&ads);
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
