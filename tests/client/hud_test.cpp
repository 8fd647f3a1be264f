// The match HUD as the client draws it, on the real match scenes, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/compass_strip.h"
#include "client/ui_layout.h"
#include "engine/engine.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "recording_painter.h"

namespace dw::client {
namespace {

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
    const Case cases[] = {{0, "N"},   {45, "NE"}, {90, "E"},  {131, "130"}, {135, "SE"}, {180, "S"},
                          {225, "SW"}, {270, "W"}, {313, "315"}, {358, "N"}};
    for (const Case& c : cases) {
        hero->setRotation(Quat::euler({0, c.yaw, 0}));
        engine.step(1.0f / 60);
        EXPECT_EQ(readout->text, c.readout) << "heading " << c.yaw;
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
            const UiItem* strip = nullptr;
            auto items = layoutUi(*engine.scene(), w, h);
            for (const UiItem& it : items)
                if (dynamic_cast<RawImage*>(it.widget) && it.object->path() == "HUD/CompassStrip") strip = &it;
            ASSERT_NE(strip, nullptr);
            const auto* img = static_cast<RawImage*>(strip->widget);
            const Rect& r = strip->rect;
            EXPECT_LT(angleBetween(compassHeadingAt(r, img->uvRect.x, img->uvRect.z, r.centre().x), c.yaw), 0.5f)
                << "heading " << c.yaw << " at " << w << "x" << h;
            // What is drawn: a named heading's name stands under the pointer.
            RecordingPainter paint;
            drawCompassStrip(paint, r, img->uvRect.x, img->uvRect.z, img->color, uiScale(w, h));
            const RecordingPainter::Label* nearest = nullptr;
            for (const auto& l : paint.labels)
                if (!nearest || std::fabs(l.box.centre().x - r.centre().x) < std::fabs(nearest->box.centre().x - r.centre().x))
                    nearest = &l;
            ASSERT_NE(nearest, nullptr);
            if (std::isalpha(static_cast<unsigned char>(c.readout[0])) && angleBetween(c.yaw, std::round(c.yaw / 45) * 45) < 3) {
                EXPECT_EQ(nearest->text, c.readout) << "heading " << c.yaw;
                EXPECT_NEAR(nearest->box.centre().x, r.centre().x, r.w * 3 / 360) << "heading " << c.yaw;
            }
        }
    }
}

}  // namespace
}  // namespace dw::client
