// The match HUD as the client draws it, on the real match scenes, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/compass_strip.h"
#include "client/icons.h"
#include "client/screen_parts.h"
#include "client/touch_controls.h"
#include "client/ui_layout.h"
#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/data/store.h"
#include "engine/core/ui.h"
#include "recording_painter.h"
#include "tests/support/headless.h"

namespace dw::client {
namespace {

// Compass angles wrap, so the difference is taken the short way round: 358 against 0 gives 358,
// and the smaller of 358 and 2 is 2. Negative input works too, since the sign is dropped first.
float angleBetween(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(HudCompass, TheStripShowsTheHeadingUnderItsCentre) {
    SettingsStore store;
    store.setInt("hero", 1);
    Engine engine(store);
    std::string err;
    ASSERT_TRUE(engine.loadSceneNow("wave0", &err)) << err;
    for (int i = 0; i < 3; ++i) engine.step(1.0f / 60);
    SceneObject* hero = engine.scene()->findPath("Heroes/Hero1");
    auto* readout = engine.scene()->findPath("HUD/CompassText")->getComponent<Text>();
    ASSERT_TRUE(hero && readout);

    struct Case { float yaw; const char* readout; };
    // The readout names the eight main headings and gives others to the nearest five degrees: 131
    // reads "130" and 313 reads "315". 358 rounds to 360, which is north again, so it reads "N"
    // and also tests the wrap.
    const Case cases[] = {{0, "N"},   {45, "NE"}, {90, "E"},  {131, "130"}, {135, "SE"}, {180, "S"},
                          {225, "SW"}, {270, "W"}, {313, "315"}, {358, "N"}};
    for (const Case& c : cases) {
        hero->setRotation(Quat::euler({0, c.yaw, 0}));
        // The rotation is set on the hero directly; without a step the readout and the strip would
        // still show the heading of the case before.
        engine.step(1.0f / 60);
        EXPECT_EQ(readout->text, c.readout) << "heading " << c.yaw;
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
            // Points into items, so it is found afresh for each window and must not outlive that
            // layout.
            const UiItem* strip = nullptr;
            auto items = layoutUi(*engine.scene(), w, h);
            for (const UiItem& it : items)
                if (dynamic_cast<RawImage*>(it.widget) && it.object->path() == "HUD/CompassStrip") strip = &it;
            ASSERT_NE(strip, nullptr);
            const auto* img = static_cast<RawImage*>(strip->widget);
            const Rect& r = strip->rect;
            // Works backwards from the picture: the part of the strip's texture in view is turned
            // into the heading at the middle of the widget, which must be the hero's within half a
            // degree. The comparison wraps, so 0 and 360 count as equal.
            EXPECT_LT(angleBetween(compassHeadingAt(r, img->uvRect.x, img->uvRect.w, r.centre().x), c.yaw), 0.5f)
                << "heading " << c.yaw << " at " << w << "x" << h;
            // What is drawn: a named heading's name stands under the pointer.
            RecordingPainter paint;
            drawCompassStrip(paint, r, img->uvRect.x, img->uvRect.w, img->color, uiScale(w, h));
            const RecordingPainter::Label* nearest = nullptr;
            // Picks the label whose middle is closest to the pointer, measured sideways only.
            for (const auto& l : paint.labels)
                if (!nearest || std::fabs(l.box.centre().x - r.centre().x) < std::fabs(nearest->box.centre().x - r.centre().x))
                    nearest = &l;
            ASSERT_NE(nearest, nullptr);
            // Only named headings have a name to look for. 358 qualifies: 358 / 45 rounds to 8,
            // and 8 * 45 = 360 is 2 degrees away. 313 is as close to 315, but its readout starts
            // with a digit, so it is passed over.
            if (std::isalpha(static_cast<unsigned char>(c.readout[0])) && angleBetween(c.yaw, std::round(c.yaw / 45) * 45) < 3) {
                EXPECT_EQ(nearest->text, c.readout) << "heading " << c.yaw;
                EXPECT_NEAR(nearest->box.centre().x, r.centre().x, r.w * 3 / 360) << "heading " << c.yaw;
            }
        }
    }
}

// ------------------------------------------------------------------ layout

bool overlap(const Rect& a, const Rect& b) {
    // Width and height of the shared area, negative when the boxes are apart. Both must exceed
    // half a pixel, so neighbours that touch, or cross by a rounding error such as 0.4, do not
    // count as overlapping.
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

struct Window { int w, h; };

// A match as it plays with every notice it can raise shown, laid out at a few
// window shapes, landscape and portrait, desktop and phone.
struct MatchHud : ::testing::TestWithParam<const char*>, dwtest::Headless {
    void SetUp() override {
        store.setInt("hero", 2);
        store.setInt("suportehero1", 3);
        store.setInt("suportehero2", 4);
        std::string err;
        ASSERT_TRUE(engine.loadSceneNow(GetParam(), &err)) << err;
        // The scene runs a few frames before the notices are raised, and no step follows, so no
        // script gets a turn to hide them again before the layout is checked.
        for (int i = 0; i < 3; ++i) engine.step(1.0f / 60);
        // Everything that can come up beside the counters (not the end screens).
        const char* raised[] = {"HUD/meta", "HUD/meta2", "HUD/coletar", "HUD/presente", "HUD/alerta1", "HUD/alerta2",
                                "HUD/alerta3", "HUD/avisopracurar", "HUD/slotalerta4", "Canvas/Slots/Slot3"};
        // The match scenes do not share one object tree, so a path that this scene lacks is
        // skipped.
        for (const char* path : raised)
            if (SceneObject* o = engine.scene()->findPath(path)) o->setActive(true);
    }
    // Widgets that show something: not the invisible containers.
    std::vector<UiItem> shown(int w, int h) {
        std::vector<UiItem> out;
        for (const UiItem& it : layoutUi(*engine.scene(), w, h))
            if (it.widget->color.a > 0.05f && it.rect.w > 0 && it.rect.h > 0) out.push_back(it);
        return out;
    }
    // The result points into items and is valid only as long as that vector; null means the widget
    // is not among them.
    const UiItem* find(const std::vector<UiItem>& items, const std::string& path) {
        for (const UiItem& it : items)
            if (it.object->path() == path) return &it;
        return nullptr;
    }
};

TEST_P(MatchHud, TheCornersOfTheTouchControlsTheMinimapAndTheStatisticsStayClear) {
    const Window windows[] = {{1280, 720}, {800, 600}, {2400, 1080}, {720, 1280}};
    // Scenes with a HUD object keep the minimap frame under it, the others under Canvas.
    const bool wave = engine.scene()->findPath("HUD") != nullptr;
    const std::string frame = wave ? "HUD/MiniMapFrame" : "Canvas/MiniMapFrame";
    for (const Window& win : windows) {
        const std::string at = std::string(GetParam()) + " at " + std::to_string(win.w) + "x" + std::to_string(win.h);
        const auto items = shown(win.w, win.h);
        const Rect screen{0, 0, static_cast<float>(win.w), static_cast<float>(win.h)};
        for (const UiItem& it : items) {
            const Rect& r = it.rect;
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= screen.w + 0.5f && r.y + r.h <= screen.h + 0.5f)
                << it.object->path() << " leaves the screen, " << at;
            for (const Rect& z : TouchControls::corners(win.w, win.h))
                EXPECT_FALSE(overlap(r, z)) << it.object->path() << " is in a touch control's corner, " << at;
        }
        // The minimap's picture is its frame's inside, and nothing else sits on the frame.
        const UiItem* mm = find(items, frame);
        // Asserted, not just expected, because the frame is dereferenced from here on.
        ASSERT_NE(mm, nullptr) << at;
        int framed = 0;
        for (auto* cam : engine.scene()->findComponentsOf<Camera>())
            if (cam->viewportFrame && cam->object()->activeInHierarchy()) {
                // Compared exactly, without slack: the camera's viewport has to be the very
                // rectangle that the frame leaves free at this window's scale.
                EXPECT_EQ(cameraViewport(*cam, items, win.w, win.h), frameInterior(mm->rect, uiScale(win.w, win.h)))
                    << at;
                ++framed;
            }
        // Guards the loop above, which would pass without checking anything if no active camera
        // had a viewport frame.
        EXPECT_EQ(framed, 1) << at;
        // The statistics line covers nothing the HUD shows.
        const Rect stats = statisticsBox(win.w, win.h);
        for (const UiItem& it : items) {
            // The frame would overlap itself. Skipping it also exempts it from the statistics
            // check, so only the other widgets are held to that.
            if (it.object == mm->object) continue;
            if (overlap(it.rect, mm->rect)) ADD_FAILURE() << it.object->path() << " sits on the minimap, " << at;
            if (overlap(it.rect, stats)) ADD_FAILURE() << "the statistics cover " << it.object->path() << ", " << at;
        }
    }
}

// Every picture the match scenes name is drawn as one (no plain square), inside its widget.
TEST_P(MatchHud, EveryPictureIsDrawnInsideItsWidget) {
    int pictures = 0;
    for (auto* img : engine.scene()->findComponentsOf<Image>(true)) {
        const std::string s = img->icon;
        if (s.empty() || s == "frame") continue;  // a panel, or a frame round a view
        int hero = 0;
        const Icon icon = iconOf(*img, &hero);
        EXPECT_NE(icon, Icon::None) << s;
        const Rect r{100, 100, 64, 48};
        RecordingPainter p;
        drawIcon(p, icon, r, img->color, hero);
        EXPECT_GT(p.shapes.size(), 2u) << s << " is drawn as more than a square";
        const Rect e = p.extent();
        EXPECT_TRUE(e.x >= r.x - 0.5f && e.y >= r.y - 0.5f && e.x + e.w <= r.x + r.w + 0.5f && e.y + e.h <= r.y + r.h + 0.5f)
            << s << " leaves its widget";
        ++pictures;
    }
    EXPECT_GT(pictures, 10);
}

// The scene name becomes the end of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, MatchHud, ::testing::Values("wave0", "wave1", "gameplay", "gameplayzombie"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace dw::client
