// The match's notices on the real wave scene: one on screen at a time, in the
// order the rules showed them, the match's end before everything else.
#include <gtest/gtest.h>

#include "client/notice_queue.h"
#include "client/ui_layout.h"
#include "engine/engine.h"
#include "engine/store.h"
#include "engine/ui.h"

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

}  // namespace
}  // namespace dw::client
