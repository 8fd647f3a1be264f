// Presses through the client's input layer reach the game however quick they
// are: a click whose press and release fall between two frames (a touchpad tap)
// still types on the score board's 3D keyboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/components.h"
#include "engine/core/ui.h"
#include "input_scene.h"

namespace dw::client {
namespace {

struct Board : ::testing::Test, InputScene {
    void SetUp() override {
        store.setInt("CurrentScore", 1200);
        store.setInt("CurrentScore2", 3);
        store.setString("nomeuser", "ANA");
        std::string err;
        ASSERT_TRUE(engine.loadSceneNow("rank", &err)) << err;
        window(1280, 720);
        step(2);
    }
    // Where a point of the world shows on the window (pixels from the bottom left).
    Vec2 onScreen(Vec3 world) {
        Camera* cam = Camera::main(*engine.scene());
        const Vec3 local = cam->object()->inverseTransformPoint(world);
        const float t = std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
        return {(local.x / local.z / (t * 1280.0f / 720.0f) + 1) * 640.0f, (local.y / local.z / t + 1) * 360.0f};
    }
    std::string typed() { return engine.scene()->findPath("Teclado/PlayerName")->getComponent<Text3D>()->text; }
    void clickBetweenFrames(const std::string& key) {
        Vec2 p = onScreen(engine.scene()->findPath("Teclado/" + key)->position());
        input.pointerDown(0, p, true);
        input.pointerUp(0, p);
    }
};

TEST_F(Board, AClickQuickerThanAFrameTypesOnTheKeyboard) {
    clickBetweenFrames("Key b");
    step();
    EXPECT_EQ(typed(), "ANAB");
    step();  // the ended touch is gone, nothing more typed
    EXPECT_EQ(typed(), "ANAB");
    // Two quick clicks in two frames are two letters; delete takes one back.
    clickBetweenFrames("Key e");
    step();
    clickBetweenFrames("Key del");
    step(2);
    EXPECT_EQ(typed(), "ANAB");
}

}  // namespace
}  // namespace dw::client

namespace dw::client {
namespace {

// The name entry as a player types it: the field has the caret at once, and
// Enter saves the name as the button does.
struct NameEntry : ::testing::Test, InputScene {};

TEST_F(NameEntry, TheFieldTakesTheTypingAtOnceAndEnterSavesIt) {
    ASSERT_TRUE(loadScene("nome"));
    input.setWindowSize(1280, 720, 1280, 720);
    engine.step(1.0f / 60);
    input.beginFrame(1.0f / 60);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "Ana");
    input.handle(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    input.handle(e);
    engine.step(1.0f / 60);
    EXPECT_EQ(store.getString("nomeuser"), "Ana");
    EXPECT_FALSE(engine.scene()->findPath("Canvas/Ask")->activeSelf());
    EXPECT_TRUE(engine.scene()->findPath("Canvas/Known")->activeSelf());
}

}  // namespace
}  // namespace dw::client
