// The match's notices on the real wave and battle scenes: one on screen at a
// time, in the order the rules showed them, the match's end before everything else.
#include <gtest/gtest.h>

#include "client/notice_queue.h"
#include "client/ui_layout.h"
#include "engine/core/engine.h"
#include "engine/data/store.h"
#include "engine/core/ui.h"

namespace dw::client {
namespace {

TEST(NoticeQueue, OneNoticeAtATimeInArrivalOrderWithTheEndFirst) {
    SettingsStore store;
    store.setInt("hero", 1);
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneNow("wave0", &err)) << err;
    engine.step(1.0f / 60);
    Scene& scene = *engine.scene();
    auto at = [&](const char* p) { return scene.findPath(p); };
    NoticeQueue queue;
    // What the layout puts on screen among the notices.
    auto onScreen = [&] {
        queue.update(scene);
        std::vector<std::string> names;
        for (const UiItem& it : layoutUi(scene, 1280, 720))
            if (it.object->getComponent<ScreenNotice>() && std::find(names.begin(), names.end(), it.object->name) == names.end())
                names.push_back(it.object->name);
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(onScreen(), V{});
    at("HUD/alerta1")->setActive(true);
    EXPECT_EQ(onScreen(), V{"alerta1"});
    // Shown at once by the rules: they wait their turn, the first keeps the screen.
    at("HUD/meta")->setActive(true);
    at("HUD/alerta2")->setActive(true);
    EXPECT_EQ(onScreen(), V{"alerta1"});
    ASSERT_EQ(queue.waiting().size(), 2u);
    EXPECT_EQ(queue.waiting()[0]->name, "alerta2") << "a house lost comes before the wave's end";
    at("HUD/alerta1")->setActive(false);
    EXPECT_EQ(onScreen(), V{"alerta2"});
    // The match's end outranks everything, at once.
    at("HUD/final")->setActive(true);
    EXPECT_EQ(onScreen(), V{"final"});
    EXPECT_TRUE(at("HUD/alerta2")->getComponent<ScreenNotice>()->waiting);
    at("HUD/final")->setActive(false);
    EXPECT_EQ(onScreen(), V{"alerta2"});
    at("HUD/alerta2")->setActive(false);
    EXPECT_EQ(onScreen(), V{"meta"});
    // The rules never see the queue: what they activated stays active.
    EXPECT_TRUE(at("HUD/meta")->activeSelf());
}

// The battle's end screens go through the same queue: shown one after the other
// (the last rival falls as the player does), the first keeps the screen.
TEST(NoticeQueue, TheBattlesEndScreensShowOneAtATime) {
    for (const char* name : {"gameplay", "gameplayzombie"}) {
        SettingsStore store;
        store.setInt("hero", 1);
        Engine engine(store);
        std::string err;
        ASSERT_TRUE(engine.loadSceneNow(name, &err)) << err;
        engine.step(1.0f / 60);
        Scene& scene = *engine.scene();
        NoticeQueue queue;
        auto shown = [&](const char* path) {
            queue.update(scene);
            for (const UiItem& it : layoutUi(scene, 1280, 720))
                if (it.object == scene.findPath(path)) return true;
            return false;
        };
        scene.findPath("Canvas/End")->setActive(true);
        EXPECT_TRUE(shown("Canvas/End")) << name;
        scene.findPath("Canvas/Victory")->setActive(true);
        EXPECT_TRUE(shown("Canvas/End")) << name;
        EXPECT_FALSE(shown("Canvas/Victory")) << name;
        scene.findPath("Canvas/End")->setActive(false);
        EXPECT_TRUE(shown("Canvas/Victory")) << name;
    }
}

}  // namespace
}  // namespace dw::client

#include "client/first_hints.h"
#include "engine/core/character_view.h"
#include "kit/kit.h"

namespace dw::client {
namespace {

// The first match's hints, on the real wave scene: each once, one at a time,
// when it helps; a player who saw them sees none in the next match.
TEST(FirstHints, EachHintShowsOnceWhenItHelpsAndNeverInALaterMatch) {
    SettingsStore store;
    store.setInt("hero", 1);
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneNow("wave0", &err)) << err;
    FirstHints hints;
    auto hint = [&]() -> std::string {
        for (const Notice& n : engine.notices().list())
            if (n.id == "hint") return n.text;
        return "";
    };
    auto play = [&](double seconds) {
        std::vector<std::string> shown;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            engine.step(1.0f / 60);
            if (hints.update(engine)) shown.push_back(hint());
        }
        return shown;
    };
    auto first = play(1.0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find("stick"), std::string::npos);
    EXPECT_EQ(hints.seen, FirstHints::kMove);
    auto second = play(7.0);
    ASSERT_EQ(second.size(), 1u) << "aim and fire, once the first has been read";
    EXPECT_NE(second[0].find("Fire"), std::string::npos);
    EXPECT_TRUE(play(10.0).empty()) << "the heal hint waits for the hero to be hurt";
    auto* hero = engine.scene()->findPath("Heroes/Hero1")->getComponent<kit::Health>();
    ASSERT_NE(hero, nullptr);
    hero->takeDamage(hero->maxHealth * 0.5f);
    auto third = play(1.0);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NE(third[0].find("Heal"), std::string::npos);
    EXPECT_EQ(hints.seen, FirstHints::kAll);
    // The next match: the seen hints are kept, none shows again.
    ASSERT_TRUE(engine.loadSceneNow("wave0", &err)) << err;
    FirstHints later;
    later.seen = hints.seen;
    for (int i = 0; i < 60 * 10; ++i) {
        engine.step(1.0f / 60);
        EXPECT_FALSE(later.update(engine));
    }
}

}  // namespace
}  // namespace dw::client
