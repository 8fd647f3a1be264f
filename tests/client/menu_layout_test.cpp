// Every screen of the main menu as the client lays it out, headless, at a wide
// and a 4:3 window: no two things a player presses overlap, none is hidden under
// a panel drawn over it, and all of them are on the screen. Each screen is
// reached the way a player reaches it, by clicks through the client's input.
#include <gtest/gtest.h>

#include <sstream>

#include "client/icons.h"
#include "client/screen_parts.h"
#include "engine/core/ui.h"
#include "input_scene.h"

namespace dw::client {
namespace {

bool overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

bool interactive(const Widget* w) {
    if (auto* b = dynamic_cast<const Button*>(w)) return b->interactable;
    return dynamic_cast<const InputField*>(w) || dynamic_cast<const Slider*>(w);
}

bool below(const SceneObject* o, const SceneObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

struct MenuScreens : ::testing::TestWithParam<std::pair<int, int>>, InputScene {
    int w = 1280, h = 720;

    void SetUp() override {
        std::tie(w, h) = GetParam();
        // A player some way in: a name, three heroes owned, a few stars.
        store.setString("nomeuser", "Ana");
        store.setInt("tutorial", 1);
        store.setInt("hero", 1);
        for (int n = 1; n <= 3; ++n) store.setInt("block" + std::to_string(n), 2);
        store.setInt("star", 40);
        input.setWindowSize(w, h, w, h);
        engine.setScreenSize(w, h);
    }
    void open() {
        std::string err;
        ASSERT_TRUE(engine.loadSceneNow("menu", &err)) << err;
        engine.step(1.0f / 60);
    }
    // A click at the middle of the widget at `path`, as the player makes it.
    void click(const std::string& path) {
        const auto items = layoutUi(*engine.scene(), w, h);
        for (const UiItem& it : items)
            if (it.object->path() == path && dynamic_cast<Button*>(it.widget)) {
                input.pointerDown(0, it.rect.centre(), true);
                input.pointerUp(0, it.rect.centre());
                engine.step(1.0f / 60);
                return;
            }
        ADD_FAILURE() << "no button shown at " << path;
    }
    // What is wrong with the screen shown now, one line per fault. A screen may
    // cover what is under it with a panel of its own, whole: then it is hidden
    // and takes no press. Half covered, or overlapping, it is a fault.
    std::string faults() {
        std::ostringstream out;
        const auto items = layoutUi(*engine.scene(), w, h);
        const Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        auto covers = [](const Rect& p, const Rect& r) {
            return p.x <= r.x + 0.5f && p.y <= r.y + 0.5f && p.x + p.w >= r.x + r.w - 0.5f &&
                   p.y + p.h >= r.y + r.h - 0.5f;
        };
        std::vector<size_t> shown;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!interactive(items[i].widget)) continue;
            const UiItem& A = items[i];
            bool hidden = false;
            std::string halfUnder;
            for (size_t j = i + 1; j < items.size(); ++j) {
                const UiItem& P = items[j];
                auto* img = dynamic_cast<const Image*>(P.widget);
                if (!img || img->color.a < 0.5f || below(P.object, A.object) || !overlap(P.rect, A.rect)) continue;
                if (covers(P.rect, A.rect)) hidden = true;
                else halfUnder += A.object->path() + " is half under " + P.object->path() + "\n";
            }
            if (!hidden) out << halfUnder;
            if (hidden) {
                if (auto* b = dynamic_cast<Button*>(A.widget); b && buttonAt(items, A.rect.centre()) == b)
                    out << A.object->path() << " is hidden but still takes a press\n";
                continue;
            }
            const Rect& r = A.rect;
            if (!(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= screen.w + 0.5f && r.y + r.h <= screen.h + 0.5f))
                out << A.object->path() << " leaves the screen\n";
            shown.push_back(i);
        }
        // The frame statistics may lie over a panel, not over what is read or pressed.
        const Rect stats = statisticsBox(w, h);
        for (const UiItem& it : items) {
            const auto* img = dynamic_cast<const Image*>(it.widget);
            const bool content = interactive(it.widget) || dynamic_cast<const Text*>(it.widget) ||
                                 (img && iconOf(*img) != Icon::None);
            if (content && it.widget->color.a > 0.05f && overlap(it.rect, stats))
                out << "the frame statistics cover " << it.object->path() << "\n";
        }
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                if (overlap(items[shown[a]].rect, items[shown[b]].rect))
                    out << items[shown[a]].object->path() << " overlaps " << items[shown[b]].object->path() << "\n";
        return out.str();
    }
};

TEST_P(MenuScreens, NoScreenOfTheMenuStacksOnItself) {
    struct Step { const char* screen; std::vector<std::string> clicks; };
    const Step steps[] = {
        {"home", {}},
        {"heroes", {"Canvas/Home/MenuPanel/Heroes"}},
        {"heroes, a hero not owned", {"Canvas/Home/MenuPanel/Heroes", "Canvas/HeroScreen/Next", "Canvas/HeroScreen/Next",
                                      "Canvas/HeroScreen/Next"}},
        {"not enough stars", {"Canvas/Home/MenuPanel/Heroes", "Canvas/HeroScreen/Next", "Canvas/HeroScreen/Next",
                              "Canvas/HeroScreen/Next", "Canvas/HeroScreen/Locked/Buy"}},
        {"team", {"Canvas/Home/MenuPanel/Equip"}},
        {"look", {"Canvas/Home/MenuPanel/Look"}},
        {"rank", {"Canvas/Home/MenuPanel/Rank"}},
    };
    for (const Step& s : steps) {
        open();
        for (const auto& c : s.clicks) click(c);
        EXPECT_EQ(faults(), "") << s.screen << " at " << w << "x" << h;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuScreens, ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace dw::client
