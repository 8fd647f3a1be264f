// A character drawn offscreen covers the pixels its pose implies: standing, it
// fills a column from its feet to its height; firing, its gun arm reaches out
// in front at shoulder height; dead, it lies along the ground. The pixels are
// found by comparing with the same view without the character (no exact images).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "client/gfx_math.h"
#include "client/renderer.h"
#include "client/window.h"
#include "engine/core/engine.h"
#include "engine/data/store.h"
#include "kit/character.h"
#include "kit/weapons.h"
#include "tests/support/headless.h"

namespace dw::client {
namespace {

const char* kScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "position": [0, 1.0, -5], "components": [
    {"type": "Camera", "fieldOfView": 60, "background": [0.2, 0.2, 0.25, 1]}]},
  {"name": "Hero", "position": [0, 0, 0], "components": [
    {"type": "Character"}, {"type": "Health", "health": 100, "maxHealth": 100}, {"type": "Actor", "side": 1},
    {"type": "Arsenal", "weapons": ["Hero/Gun"], "current": 0}, {"type": "PlayerInput"}],
   "children": [
    {"name": "Body", "components": [
      {"type": "MeshRenderer", "shape": "capsule", "size": [0.8, 1.8, 0.8], "color": [0.2, 0.4, 0.9, 1],
       "part": "body"}]},
    {"name": "Gun", "position": [0.35, 1.2, 0.4], "components": [
      {"type": "Weapon", "kind": "pistol", "damage": 10, "range": 30, "rate": 4},
      {"type": "MeshRenderer", "shape": "box", "size": [0.1, 0.15, 0.35], "color": [0.1, 0.1, 0.1, 1]}]}]}
]})";

constexpr int W = 480, H = 360;

struct Mask {
    std::vector<bool> on;
    int count(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) n += on[static_cast<size_t>(y * W + x)];
        return n;
    }
    // Rows (from the top) and columns the figure covers, from row `from` down.
    void extent(int& top, int& bottom, int& left, int& right, int from) const {
        top = H, bottom = -1, left = W, right = -1;
        for (int y = std::max(0, from); y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (on[static_cast<size_t>(y * W + x)]) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
    }
};

struct FigureRender : ::testing::Test, dwtest::Headless {
    GlWindow win;
    Renderer r;
    RenderTarget target;
    std::vector<uint8_t> background;
    Mat4 viewProj;
    void SetUp() override {
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        preferOffscreenWithoutDisplay();
        std::string err;
        if (!win.open(W, H, false, false, false, &err)) GTEST_SKIP() << "no OpenGL context here (" << err << ")";
        ASSERT_TRUE(r.init(&err, win.es())) << err;
        ASSERT_TRUE(target.create(W, H, &err)) << err;
        ASSERT_TRUE(engine.loadSceneFromText("figure", kScene, &err)) << err;
        engine.setScreenSize(W, H);
        hero().setYaw(90);  // facing +X: seen from the side
        engine.step(1.0f / 60);
        viewProj = Mat4::perspective(60, static_cast<float>(W) / H, 0.3f, 1000) * Mat4::view({0, 1, -5}, Quat::identity());
        // The view without the character.
        engine.scene()->findPath("Hero")->setActive(false);
        background = frame();
        engine.scene()->findPath("Hero")->setActive(true);
    }
    void TearDown() override { RenderTarget::bindWindow(); }
    kit::Character& hero() { return *engine.scene()->findPath("Hero")->getComponent<kit::Character>(); }
    std::vector<uint8_t> frame() {
        target.bind();
        r.render(engine, W, H);
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(r.readPixels(W, H, rgb));
        return rgb;
    }
    Mask figure() {
        std::vector<uint8_t> now = frame();
        Mask m;
        m.on.resize(static_cast<size_t>(W * H));
        for (size_t i = 0; i < m.on.size(); ++i) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(now[i * 3 + c]) - background[i * 3 + c]);
            m.on[i] = d > 40;
        }
        return m;
    }
    // Pixel (column, row from the top) of a world point.
    std::pair<int, int> pixel(Vec3 p) const {
        Vec3 n = viewProj.transformPoint(p);
        return {static_cast<int>((n.x * 0.5f + 0.5f) * W), static_cast<int>((0.5f - n.y * 0.5f) * H)};
    }
    // Frames as the game plays them: each stepped and drawn (the figures animate as they are drawn).
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            engine.step(1.0f / 60);
            target.bind();
            r.render(engine, W, H);
        }
    }
};

TEST_F(FigureRender, CoversThePixelsItsPoseImplies) {
    run(0.5f);
    Mask standing = figure();
    int top, bottom, left, right;
    standing.extent(top, bottom, left, right, /*below the health bar*/ pixel({0, 2.0f, 0}).second);
    auto [fx, feetRow] = pixel({0, 0, 0});
    auto [hx, headRow] = pixel({0, 1.8f, 0});
    auto [sx, shoulderRow] = pixel({0, 1.45f, 0});
    const int metre = pixel({1, 0, 0}).first - fx;
    EXPECT_NEAR(bottom, feetRow, 6) << "from the feet";
    EXPECT_NEAR(top, headRow, 8) << "to the character's height";
    int t2, b2, l2, r2;
    Mask body = standing;  // above the ground, where its shadow lies
    for (int y = pixel({0, 0.3f, 0}).second; y < H; ++y)
        for (int x = 0; x < W; ++x) body.on[static_cast<size_t>(y * W + x)] = false;
    body.extent(t2, b2, l2, r2, pixel({0, 2.0f, 0}).second);
    EXPECT_LT(r2 - l2, metre) << "a standing body (gun carried in front) is narrow";
    EXPECT_GT(standing.count(fx - 3, (headRow + feetRow) / 2 - 10, fx + 3, (headRow + feetRow) / 2 + 10), 40)
        << "solid through the middle";
    // Nothing held out in front at shoulder height while the gun is carried.
    const int reach = pixel({0.55f, 0, 0}).first, far = pixel({0.8f, 0, 0}).first;
    EXPECT_LT(standing.count(reach, shoulderRow - 8, far, shoulderRow + 8), 10);

    // Firing: the gun arm comes up and out in front (towards +X, the facing).
    engine.input().keyDown("space");
    run(0.1f);
    engine.input().keyUp("space");
    run(0.35f);
    ASSERT_GT(engine.scene()->findPath("Hero")->getComponent<kit::Arsenal>()->shots, 0);
    Mask aiming = figure();
    EXPECT_GT(aiming.count(reach, shoulderRow - 12, far, shoulderRow + 12), 20) << "the arm and gun point ahead";

    // Dead: lying along the ground, nothing up at head height.
    hero().deathEntry();
    run(2.0f);
    Mask dead = figure();
    dead.extent(top, bottom, left, right, 0);
    auto [kx, kneeRow] = pixel({0, 0.6f, 0});
    EXPECT_GT(top, kneeRow) << "no part higher than a knee";
    EXPECT_GT(right - left, metre * 13 / 10) << "stretched out along the ground";
    EXPECT_EQ(dead.count(0, 0, W, headRow + 10), 0);
}

}  // namespace
}  // namespace dw::client
