// Every scene change the front end makes, through the real scene files: the
// trigger, the keys written on the way, the target after its wait at the time
// scale in force, and the time scale and cursor afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/services/ads.h"
#include "tests/support/played.h"

namespace {

using json = nlohmann::json;

bool sceneFileExists(dwtest::Played& d, const std::string& name) {
    return std::filesystem::exists(d.engine().contentDir() / "scenes" / (name + ".json"));
}

// The target was reached: loaded, or (while another engineer's scene file is
// not in the tree yet) requested by exactly that name.
void expectReached(dwtest::Played& d, const std::string& target) {
    if (sceneFileExists(d, target)) {
        EXPECT_EQ(d.sceneName(), target) << d.engine().lastLoadError();
    } else {
        EXPECT_NE(d.engine().lastLoadError().find(target + ".json"), std::string::npos)
            << "expected a load of '" << target << "', got: " << d.engine().lastLoadError();
    }
}

struct Edge {
    const char* label;
    std::function<void(dw::SettingsStore&)> keys;  // store before the scene starts
    const char* from;
    float timeScale;                               // in force when `from` starts
    std::function<void(dwtest::Played&)> trigger;      // null: the scene leaves on its own
    float wait;                                    // seconds of game time before the load
    const char* target;                            // "" = no load at all
    std::function<void(dwtest::Played&)> after;        // extra checks once it has happened
};

void none(dw::SettingsStore&) {}

std::vector<Edge> edges() {
    auto setMode = [](int mode, int a0, int a1, int a2) {
        return [=](dw::SettingsStore& s) {
            s.setInt("modojogo", mode);
            s.setInt("suportehero0", a0);
            s.setInt("suportehero1", a1);
            s.setInt("suportehero2", a2);
        };
    };
    auto modoIs = [](int v) {
        return [=](dwtest::Played& d) { EXPECT_EQ(d.store().getInt("modo"), v); };
    };
    auto equipOpen = [](dwtest::Played& d) {
        EXPECT_TRUE(d.engine().scene()->findPath("Canvas/EquipScreen")->activeSelf());
    };
    auto menuReset = [](dwtest::Played& d) {
        EXPECT_FLOAT_EQ(d.engine().timeScale(), 1.0f);
        EXPECT_FALSE(d.engine().input().cursorLocked);
        EXPECT_TRUE(d.engine().input().cursorVisible);
    };
    auto openLook = [](dwtest::Played& d) {
        d.press("Canvas/Home/MenuPanel/Look");
        d.step();
    };
    return {
        {"intro play -> name entry (its cena)", none, "intro", 1, [](dwtest::Played& d) { d.press("Canvas/Play"); },
         0, "nome", nullptr},
        {"name entry continue -> loadmenu2", [](dw::SettingsStore& s) { s.setString("nomeuser", "Ana"); }, "nome", 1,
         [](dwtest::Played& d) { d.press("Canvas/Known/Continue"); }, 0, "loadmenu2", nullptr},
        {"loadmenu2 -> menu after its tempo", none, "loadmenu2", 1, nullptr, 1.5f, "menu", menuReset},
        {"loadmenu -> menu after its tempo", none, "loadmenu", 1, nullptr, 2.0f, "menu", menuReset},
        {"loadmenu after a decided battle runs at 0.6", none, "loadmenu", 0.6f, nullptr, 2.0f, "menu", menuReset},
        {"loadmenu after a lost match runs at 0.5", none, "loadmenu", 0.5f, nullptr, 2.0f, "menu", menuReset},
        {"loadgame0 -> its wave-defence scene", none, "loadgame0", 1, nullptr, 3.0f, "wave0", nullptr},
        {"loadgame1 -> its wave-defence scene", none, "loadgame1", 1, nullptr, 3.0f, "wave1", nullptr},
        {"play in mode 0 -> loadgame0", setMode(0, 0, 0, 0), "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/Play"); }, 0, "loadgame0", nullptr},
        {"play in mode 1 with heroes 1, 5, 6 -> loadgame1", setMode(1, 1, 5, 6), "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/Play"); }, 0, "loadgame1", nullptr},
        {"play in mode 1 with 1, 0, 6 opens the team screen", setMode(1, 1, 0, 6), "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/Play"); }, 0, "", equipOpen},
        {"play in mode 1 with 3, 5, 0 opens the team screen", setMode(1, 3, 5, 0), "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/Play"); }, 0, "", equipOpen},
        {"scores button -> rank", none, "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/MenuPanel/Scores"); }, 0, "rank", nullptr},
        {"battle vs fighters -> voo with modo 0", [](dw::SettingsStore& s) { s.setInt("modo", 1); }, "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/Battle/Fighters"); }, 0, "voo", modoIs(0)},
        {"battle vs zombies -> voo with modo 1", none, "menu", 1,
         [](dwtest::Played& d) { d.press("Canvas/Home/Battle/Zombies"); }, 0, "voo", modoIs(1)},
        {"look screen fighters -> voo with modo 0", [](dw::SettingsStore& s) { s.setInt("modo", 1); }, "menu", 1,
         [=](dwtest::Played& d) { openLook(d); d.press("Canvas/Appearance/Battles/Fighters"); }, 0, "voo", modoIs(0)},
        {"look screen zombies -> voo with modo 1", none, "menu", 1,
         [=](dwtest::Played& d) { openLook(d); d.press("Canvas/Appearance/Battles/Zombies"); }, 0, "voo", modoIs(1)},
        {"voo with modo 0 -> gameplay after 5 s", [](dw::SettingsStore& s) { s.setInt("modo", 0); }, "voo", 1,
         nullptr, 5.0f, "gameplay", nullptr},
        {"voo with modo 1 -> gameplayzombie after 5 s", [](dw::SettingsStore& s) { s.setInt("modo", 1); }, "voo", 1,
         nullptr, 5.0f, "gameplayzombie", nullptr},
        {"voo with modo 2 never leaves", [](dw::SettingsStore& s) { s.setInt("modo", 2); }, "voo", 1, nullptr, 5.0f,
         "", nullptr},
    };
}

TEST(SceneFlow, EverySceneChangeOfThePathByName) {
    for (const Edge& e : edges()) {
        SCOPED_TRACE(e.label);
        dwtest::Played d;
        e.keys(d.store());
        d.engine().setTimeScale(e.timeScale);
        d.cmd({{"cmd", "load"}, {"scene", e.from}});
        d.step();  // starts run, first frame shown
        const float dt = d.frameTime;
        const float scale = d.engine().timeScale();
        if (e.trigger) e.trigger(d);
        if (e.wait > 0) {
            // Not a frame early (0.1 s of game time before the end of the wait) ...
            int before = static_cast<int>(std::floor((e.wait - 0.1f) / (dt * scale)));
            d.cmd({{"cmd", "step"}, {"frames", before}});
            EXPECT_EQ(d.sceneName(), e.from) << "left before its wait";
            // ... and gone within 0.1 s of game time after it.
            int window = static_cast<int>(std::ceil(0.2f / (dt * scale))) + 1;
            for (int i = 0; i < window && d.sceneName() == e.from && d.engine().lastLoadError().empty(); ++i)
                d.cmd({{"cmd", "step"}});
        }
        if (std::string(e.target).empty()) {
            EXPECT_EQ(d.sceneName(), e.from);
            EXPECT_EQ(d.engine().lastLoadError(), "");
        } else {
            expectReached(d, e.target);
        }
        if (e.after) e.after(d);
    }
}

// After a lost wave-defence match the scale stays 0.5 through the score board and
// a loading scene (their waits double in real time); the menu restores 1.
TEST(SceneFlow, TimeScaleAfterALostMatchHoldsUntilTheMenu) {
    dwtest::Played d;
    d.engine().setTimeScale(0.5f);
    d.cmd({{"cmd", "load"}, {"scene", "loadmenu"}});
    // 2 s of game time = 4 s of real time = 240 frames at 1/60.
    d.cmd({{"cmd", "step"}, {"frames", 234}});
    EXPECT_EQ(d.sceneName(), "loadmenu");
    EXPECT_FLOAT_EQ(d.engine().timeScale(), 0.5f);
    d.cmd({{"cmd", "step"}, {"frames", 12}});
    EXPECT_EQ(d.sceneName(), "menu");
    EXPECT_FLOAT_EQ(d.engine().timeScale(), 1.0f);

    // The score board's menu button waits 1.5 s of game time: 3 s real at 0.5.
    d.engine().setTimeScale(0.5f);
    d.cmd({{"cmd", "load"}, {"scene", "rank"}});
    d.cmd({{"cmd", "step"}, {"frames", 10}});
    EXPECT_FLOAT_EQ(d.engine().timeScale(), 0.5f) << "the score board keeps the scale";
    d.press("Canvas/Menu");
    d.cmd({{"cmd", "step"}, {"frames", 174}});
    EXPECT_EQ(d.sceneName(), "rank");
    EXPECT_FLOAT_EQ(d.engine().timeScale(), 0.5f);
    d.cmd({{"cmd", "step"}, {"frames", 12}});
    EXPECT_EQ(d.sceneName(), "menu");
    EXPECT_FLOAT_EQ(d.engine().timeScale(), 1.0f);
}

TEST(SceneFlow, StoreButtonOpensTheAddressFromTheSettings) {
    dwtest::Played d;
    d.cmd({{"cmd", "load"}, {"scene", "intro"}});
    d.step();
    d.press("Canvas/Store");
    d.engine().settings().storePageUrl = "https://example.org/shared-page";
    d.press("Canvas/Store");
    std::vector<std::string> want{"https://duskward.example/store", "https://example.org/shared-page"};
    EXPECT_EQ(d.engine().browser().opened, want);
    EXPECT_EQ(d.sceneName(), "intro");
}

// Loading scenes start the advertising service; the advert trigger logs its line,
// shows an interstitial only when one is ready, and never retries.
TEST(SceneFlow, LoadingScenesInitialiseAdvertsAndShowThemWhenReady) {
    struct Case { const char* scene; const char* ready; bool registered; int shown; bool logged; };
    const Case cases[] = {
        {"loadgame0", "1", true, 1, true},
        {"loadmenu", "0", true, 0, true},
        {"loadmenu", nullptr, false, 0, true},   // no service in this build: nothing shown
        {"loadmenu2", "1", true, 0, false},      // the first-run path shows none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " ready=" + (c.ready ? c.ready : "-"));
        dwtest::Played d;
        dw::HeadlessAds ads(d.engine());
        if (c.registered) d.engine().setAds(&ads);
        if (c.ready) d.engine().settings().adsReady = std::string(c.ready) == "1";
        d.cmd({{"cmd", "load"}, {"scene", c.scene}});
        d.cmd({{"cmd", "step"}, {"frames", 30}});
        auto lines = d.engine().log().take();
        auto count = [&](const char* l) { return std::count(lines.begin(), lines.end(), std::string(l)); };
        EXPECT_EQ(count("show ads"), c.logged ? 1 : 0);
        EXPECT_EQ(count(dw::HeadlessAds::shownLine), c.shown);
        EXPECT_EQ(ads.shownCount(), c.shown);
        EXPECT_EQ(ads.initializeCount(), c.registered ? 1 : 0);
    }
}

}  // namespace
