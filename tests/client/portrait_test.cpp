// The heroes' portraits drawn from their figures, offscreen (no exact images):
// each covers the pixels its figure's head and shoulders imply, no two heroes
// look alike, a hero whose look is not known keeps the drawn portrait, a lost
// texture is drawn again, and the real screens that show portraits (the wave
// and battle HUDs, the team screen, the rank rows) draw them from the figures.
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "client/portraits.h"
#include "client/renderer.h"
#include "client/ui_layout.h"
#include "client/window.h"
#include "engine/core/engine.h"
#include "engine/data/store.h"

namespace dw::client {
namespace {

constexpr int C = PortraitAtlas::kCell;

struct Cell {
    std::vector<uint8_t> rgba;  // rows from the bottom, as GL reads them
    const uint8_t* at(int x, int y) const { return &rgba[static_cast<size_t>((y * C + x) * 4)]; }
    bool covered(int x, int y) const { return x >= 0 && y >= 0 && x < C && y < C && at(x, y)[3] > 128; }
    int rowCount(int y) const {
        int n = 0;
        for (int x = 0; x < C; ++x) n += covered(x, y);
        return n;
    }
};

// How far a covered (opaque) pixel is from every shade of a colour: lit or in
// shade, skin stays skin and a shirt its own colour.
float shadeDistance(const uint8_t* px, Color c) {
    const float p[3] = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f}, q[3] = {c.r, c.g, c.b};
    const float k = (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / std::max(1e-6f, q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    float d = 0;
    for (int i = 0; i < 3; ++i) d += (p[i] - k * q[i]) * (p[i] - k * q[i]);
    return std::sqrt(d);
}

struct Portraits : ::testing::Test {
    GlWindow win;
    SettingsStore store;
    Engine engine{store};
    void SetUp() override {
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        preferOffscreenWithoutDisplay();
        std::string err;
        if (!win.open(320, 240, false, false, false, &err)) GTEST_SKIP() << "no OpenGL context here (" << err << ")";
    }
    void TearDown() override { RenderTarget::bindWindow(); }

    std::vector<Cell> read(const PortraitAtlas& atlas) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas.texture(), 0);
        std::vector<Cell> cells(PortraitAtlas::kHeroes);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int i = 0; i < PortraitAtlas::kHeroes; ++i) {
            cells[static_cast<size_t>(i)].rgba.resize(static_cast<size_t>(C * C * 4));
            glReadPixels(i * C, 0, C, C, GL_RGBA, GL_UNSIGNED_BYTE, cells[static_cast<size_t>(i)].rgba.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return cells;
    }
};

// Pixel (column, row from the bottom) of a point of a figure in its portrait.
std::pair<int, int> pixelOf(const PortraitCamera& cam, Vec3 p) {
    const Vec3 n = cam.viewProj.transformPoint(p);
    return {static_cast<int>((n.x * 0.5f + 0.5f) * C), static_cast<int>((n.y * 0.5f + 0.5f) * C)};
}

Vec3 jointAt(const HeroFigure& f, Bone b) {
    const Mat4& m = f.joints[static_cast<size_t>(boneIndex(b))];
    return {m.m[12], m.m[13], m.m[14]};
}

TEST_F(Portraits, EachCoversItsFiguresHeadAndShoulders) {
    PortraitAtlas atlas;
    atlas.prepare(engine, win.es());
    ASSERT_TRUE(atlas.current());
    ASSERT_NE(atlas.texture(), 0u);
    const std::vector<Cell> cells = read(atlas);
    for (int hero = 1; hero <= PortraitAtlas::kHeroes; ++hero) {
        SCOPED_TRACE("hero " + std::to_string(hero));
        HeroFigure fig;
        ASSERT_TRUE(heroFigure(engine, hero, fig));
        EXPECT_EQ(fig.from, "menu_hero" + std::to_string(hero)) << "the roster's figure comes first";
        Rect uv;
        ASSERT_TRUE(atlas.cell(hero, uv));
        const Cell& cell = cells[static_cast<size_t>(hero - 1)];
        const PortraitCamera cam = portraitCamera(fig);
        const float h = fig.look.build.height;

        // The head: skin between the neck and the crown, the card on either side of it.
        const Vec3 neck = jointAt(fig, Bone::Head);
        const Vec3 face{0, 0.5f * (neck.y + h), 0};
        auto [fx, fy] = pixelOf(cam, face);
        ASSERT_TRUE(cell.covered(fx, fy));
        EXPECT_LT(shadeDistance(cell.at(fx, fy), fig.look.skin), shadeDistance(cell.at(fx, fy), fig.look.shirt));
        for (float side : {-0.3f, 0.3f}) {
            auto [sx, sy] = pixelOf(cam, face + Vec3{side, 0, 0});
            EXPECT_FALSE(cell.covered(sx, sy)) << "beside the head at " << side;
        }
        // Room above the crown.
        for (int y = C - 3; y < C; ++y) EXPECT_EQ(cell.rowCount(y), 0) << "row " << y;

        // The shoulders: the shirt just inside each shoulder joint, wider than the head.
        for (Bone arm : {Bone::UpperArmL, Bone::UpperArmR}) {
            const Vec3 j = jointAt(fig, arm);
            auto [sx, sy] = pixelOf(cam, {j.x * 0.7f, j.y - 0.02f, j.z});
            ASSERT_TRUE(cell.covered(sx, sy));
            EXPECT_LT(shadeDistance(cell.at(sx, sy), fig.look.shirt), shadeDistance(cell.at(sx, sy), fig.look.skin));
        }
        int headWidth = 0;
        for (int y = fy - 4; y <= fy + 4; ++y) headWidth = std::max(headWidth, cell.rowCount(y));
        EXPECT_GT(cell.rowCount(0), 3 * headWidth / 2) << "the chest leaves the portrait at its foot, broad";
        // A neck narrower than the head between the two.
        const int shoulderRow = pixelOf(cam, jointAt(fig, Bone::UpperArmL)).second;
        int narrowest = C;
        for (int y = shoulderRow; y < fy; ++y) narrowest = std::min(narrowest, cell.rowCount(y));
        EXPECT_LT(narrowest, headWidth);
    }
    Rect uv;
    EXPECT_FALSE(atlas.cell(0, uv));
    EXPECT_FALSE(atlas.cell(PortraitAtlas::kHeroes + 1, uv));
}

TEST_F(Portraits, NoTwoHeroesLookAlike) {
    PortraitAtlas atlas;
    atlas.prepare(engine, win.es());
    const std::vector<Cell> cells = read(atlas);
    for (int a = 0; a < PortraitAtlas::kHeroes; ++a)
        for (int b = a + 1; b < PortraitAtlas::kHeroes; ++b) {
            int differ = 0, figure = 0;
            for (int i = 0; i < C * C; ++i) {
                const uint8_t* p = &cells[static_cast<size_t>(a)].rgba[static_cast<size_t>(i * 4)];
                const uint8_t* q = &cells[static_cast<size_t>(b)].rgba[static_cast<size_t>(i * 4)];
                if (p[3] < 128 && q[3] < 128) continue;
                ++figure;
                differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
            }
            EXPECT_GT(differ, figure / 4) << "heroes " << a + 1 << " and " << b + 1;
        }
}

TEST_F(Portraits, ALostTextureIsDrawnAgain) {
    PortraitAtlas atlas;
    atlas.prepare(engine, win.es());
    ASSERT_EQ(atlas.drawings(), 1);
    atlas.prepare(engine, win.es());
    EXPECT_EQ(atlas.drawings(), 1) << "drawn once";
    // What a lost context does to the texture.
    GLuint gone = atlas.texture();
    glDeleteTextures(1, &gone);
    EXPECT_FALSE(atlas.current());
    atlas.prepare(engine, win.es());
    EXPECT_TRUE(atlas.current());
    EXPECT_EQ(atlas.drawings(), 2);
    const std::vector<Cell> cells = read(atlas);
    EXPECT_GT(cells[2].rowCount(0), C / 3) << "hero 3 is there again";
}

// A frame of a scene with a portrait of hero 3 and one of a hero no template
// knows: the first from its figure, the second drawn as before, both on screen.
TEST_F(Portraits, AHeroWithNoKnownLookKeepsTheDrawnPortrait) {
    const char* scene = R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
      {"name": "Canvas", "children": [
        {"name": "Known", "components": [{"type": "Image", "sprite": "portrait_hero3", "icon": "portrait", "hero": 3,
          "anchor": [0.25, 0.5], "size": [200, 200], "color": [0.55, 0.25, 0.7, 1]}]},
        {"name": "Unknown", "components": [{"type": "Image", "sprite": "portrait_hero9", "icon": "portrait", "hero": 9,
          "anchor": [0.75, 0.5], "size": [200, 200], "color": [0.55, 0.25, 0.7, 1]}]}]}
    ]})";
    const std::filesystem::path empty = std::filesystem::path(testing::TempDir()) / "portraits-no-templates";
    std::filesystem::create_directories(empty / "templates");
    EngineOptions bare;
    bare.contentDir = empty;
    Engine noLooks(store, bare);
    struct Case { Engine* engine; int fromFigures; };
    for (const Case& c : {Case{&engine, 1}, Case{&noLooks, 0}}) {
        std::string err;
        ASSERT_TRUE(c.engine->loadSceneFromText("portraits", scene, &err)) << err;
        Renderer r;
        ASSERT_TRUE(r.init(&err, win.es())) << err;
        RenderTarget target;
        ASSERT_TRUE(target.create(640, 360, &err)) << err;
        target.bind();
        r.render(*c.engine, 640, 360);
        EXPECT_EQ(r.stats().portraits, c.fromFigures);
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(r.readPixels(640, 360, rgb));
        // Both portraits are on screen: the middle of each is not the black background.
        for (int x : {160, 480}) {
            const uint8_t* p = &rgb[static_cast<size_t>((180 * 640 + x) * 3)];
            EXPECT_GT(p[0] + p[1] + p[2], 60) << "x " << x;
        }
        // Hero 3's own: the same picture however often the frame is drawn.
        r.render(*c.engine, 640, 360);
        EXPECT_EQ(r.stats().portraits, c.fromFigures);
    }
}

// The real screens, as a player reaches them, each drawing its portraits from the figures.
TEST_F(Portraits, TheScreensThatShowPortraitsDrawThemFromTheFigures) {
    constexpr int W = 1280, H = 720;
    store.setString("nomeuser", "Ana");
    store.setInt("tutorial", 1);
    store.setInt("hero", 3);
    for (int n = 1; n <= 7; ++n) store.setInt("block" + std::to_string(n), 2);
    for (int area = 0; area < 3; ++area) store.setInt("suportehero" + std::to_string(area), 3 + 2 * area);
    // The global rank: ten rows, each with its hero.
    for (int row = 1; row <= 10; ++row) {
        store.setString("nomeglobal" + std::to_string(row), "P" + std::to_string(row));
        store.setString("scoreglobal" + std::to_string(row), std::to_string(1000 - row));
        store.setInt(std::to_string(row) + "extra", 1 + row % 7);
    }
    engine.setScreenSize(W, H);
    std::string err;
    Renderer r;
    ASSERT_TRUE(r.init(&err, win.es())) << err;
    RenderTarget target;
    ASSERT_TRUE(target.create(W, H, &err)) << err;
    struct Case { const char* scene; const char* click; int portraits; };
    for (const Case& c : {Case{"wave0", nullptr, 1}, Case{"gameplay", nullptr, 1},
                          Case{"menu", "Canvas/Home/MenuPanel/Equip", 8}, Case{"menu", "Canvas/Home/MenuPanel/Rank", 10}}) {
        SCOPED_TRACE(std::string(c.scene) + (c.click ? std::string(" ") + c.click : ""));
        ASSERT_TRUE(engine.loadSceneNow(c.scene, &err)) << err;
        for (int i = 0; i < 3; ++i) engine.step(1.0f / 60);
        if (c.click) {
            UiPointer ui;
            bool clicked = false;
            for (const UiItem& it : layoutUi(*engine.scene(), W, H))
                if (it.object->path() == c.click && dynamic_cast<Button*>(it.widget)) {
                    ui.down(*engine.scene(), W, H, it.rect.centre());
                    clicked = ui.up(*engine.scene(), W, H, it.rect.centre());
                    break;
                }
            ASSERT_TRUE(clicked);
            for (int i = 0; i < 3; ++i) engine.step(1.0f / 60);
        }
        target.bind();
        r.render(engine, W, H);
        EXPECT_EQ(r.stats().portraits, c.portraits);
    }
}

}  // namespace
}  // namespace dw::client
