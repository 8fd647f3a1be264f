// Renders a real scene file offscreen and checks the picture: not blank, the
// bright lamp where the camera puts it, hidden objects absent, the badge in
// its corner. Skipped, saying why, where no OpenGL context can be made.
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "client/gl_objects.h"
#include "client/portraits.h"
#include "client/combat_events.h"
#include "client/renderer.h"
#include "client/shaders.h"
#include "client/world_look.h"
#include "client/window.h"
#include "kit/character.h"
#include "tests/support/headless.h"
#include "tests/support/played.h"

namespace dw::client {
namespace {

struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int yFromTop) const { return &rgb[(static_cast<size_t>(yFromTop) * w + x) * 3]; }
    int count(int x0, int y0, int x1, int y1, bool (*pred)(const uint8_t*)) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(at(x, y));
        return n;
    }
};

// A window's GL context, and an engine (Headless) whose scene the renderer draws offscreen.
struct GlFixture : ::testing::Test, dwtest::Headless {
    GlWindow win;
    std::unique_ptr<Renderer> r;  // made by drawAt, once there is a context
    RenderTarget target;
    Picture pic{0, 0, {}};
    void SetUp() override {
        // Mesa's software rasteriser is unloaded by SDL at exit; keeping it
        // loaded spares LeakSanitizer a false report.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        preferOffscreenWithoutDisplay();
        std::string err;
        if (!win.open(320, 180, false, false, false, &err))
            GTEST_SKIP() << "no OpenGL context here (" << err << "); the render check needs Xvfb or EGL";
    }
    // The renderer and an offscreen target of w × h, bound; `pic` takes what draw() reads back.
    ::testing::AssertionResult drawAt(int w, int h) {
        std::string err;
        r = std::make_unique<Renderer>();
        if (!r->init(&err, win.es()) || !target.create(w, h, &err)) return ::testing::AssertionFailure() << err;
        target.bind();
        pic = {w, h, {}};
        return ::testing::AssertionSuccess();
    }
    void draw() {
        r->render(engine, pic.w, pic.h);
        ASSERT_TRUE(r->readPixels(pic.w, pic.h, pic.rgb));
    }
};

bool yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 90; }
bool magenta(const uint8_t* p) { return p[0] > 200 && p[1] < 80 && p[2] > 200; }
bool red(const uint8_t* p) { return p[0] > 190 && p[1] < 60 && p[2] < 60; }
bool green(const uint8_t* p) { return p[1] > 180 && p[0] < 110 && p[2] < 130; }

TEST_F(GlFixture, SceneRendersWithTheLampInItsPlaceAndHiddenObjectsAbsent) {
    ASSERT_TRUE(loadScene("client_test"));
    engine.setScreenSize(320, 180);
    step();
    ASSERT_TRUE(drawAt(320, 180));
    draw();

    std::set<uint32_t> colours;
    for (size_t i = 0; i < pic.rgb.size(); i += 3)
        colours.insert(pic.rgb[i] << 16 | pic.rgb[i + 1] << 8 | pic.rgb[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "the picture is (nearly) one colour";

    // Lamp at (-3, 2.5, 0) from (0, 1, -10), 60° vertical field of view, 16:9:
    // the centre lands near pixel (113, 67 from the top), about 20 px across.
    EXPECT_GT(pic.count(105, 59, 121, 75, yellow), 200);
    EXPECT_EQ(pic.count(0, 0, 80, 180, yellow) + pic.count(150, 0, 320, 180, yellow), 0);
    // The inactive sphere and the capsule under an inactive parent stay undrawn.
    EXPECT_EQ(pic.count(0, 0, 320, 180, magenta), 0);
    // The 100-reference-pixel badge at the top-right corner is 25 px at this size.
    EXPECT_GT(pic.count(297, 2, 318, 23, red), 400);
    EXPECT_EQ(pic.count(0, 30, 290, 180, red), 0);

    FrameStats st = r->stats();
    EXPECT_EQ(st.cameras, 1);
    EXPECT_EQ(st.instances, 3);  // ground, lamp, pillar: the sphere behind the camera is culled
    EXPECT_GT(st.drawCalls, 0);

    // Showing the sphere draws it on the right.
    at("Ghost")->setActive(true);
    draw();
    EXPECT_GT(pic.count(199, 59, 215, 75, magenta), 100);

    // At half the resolution the 3D view is stretched over the same place, and
    // the badge (a widget) still drawn at the window's own.
    r->resolutionScale = 0.5f;
    r->render(engine, 320, 180);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(r->readPixels(320, 180, pic.rgb));
    EXPECT_GT(pic.count(105, 59, 121, 75, yellow), 150);
    EXPECT_GT(pic.count(199, 59, 215, 75, magenta), 80);
    EXPECT_GT(pic.count(297, 2, 318, 23, red), 400);
    RenderTarget::bindWindow();
}

// Every scene file, played for a second and drawn: no GL error, never a blank picture.
// A GL name is deleted once, by its last owner; a released one (a lost
// context's) is not deleted at all.
TEST_F(GlFixture, GlNamesAreDeletedOnceByTheirLastOwner) {
    GLuint id = 0;
    {
        GlBuffer a = GlBuffer::make();
        glBindBuffer(GL_ARRAY_BUFFER, a);  // a name is a buffer once bound
        id = a;
        GlBuffer b = std::move(a);
        EXPECT_EQ(static_cast<GLuint>(a), 0u);
        a = GlBuffer::make();  // the moved-from handle takes a new name, the old stays b's
        EXPECT_TRUE(glIsBuffer(id));
        EXPECT_NE(static_cast<GLuint>(a), id);
    }
    EXPECT_FALSE(glIsBuffer(id));
    GlBuffer kept = GlBuffer::make();
    glBindBuffer(GL_ARRAY_BUFFER, kept);
    id = kept;
    kept.release();
    EXPECT_TRUE(glIsBuffer(id));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &id);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A lost context: the new renderer is made before the old one goes, and the
// new context hands out the numbers the old one had. The old one, abandoned,
// must delete none of them.
TEST_F(GlFixture, AnAbandonedRendererLeavesTheNewOnesObjectsAlone) {
    ASSERT_TRUE(loadScene("client_test"));
    engine.setScreenSize(320, 180);
    step();
    ASSERT_TRUE(drawAt(320, 180));
    draw();
    std::unique_ptr<Renderer> old = std::move(r);
    // The context goes: every name it gave out is free again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    for (GLuint id = 1; id < 4096; ++id) {
        glDeleteBuffers(1, &id);
        glDeleteTextures(1, &id);
        glDeleteVertexArrays(1, &id);
        glDeleteFramebuffers(1, &id);
        glDeleteRenderbuffers(1, &id);
        if (glIsProgram(id)) glDeleteProgram(id);
    }
    ASSERT_TRUE(drawAt(320, 180));
    old->abandonContext();
    old.reset();
    ASSERT_NO_FATAL_FAILURE(draw()) << "the old renderer deleted the new one's objects";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(pic.count(105, 59, 121, 75, yellow), 200) << "the new renderer lost its objects to the old one";
    EXPECT_GT(pic.count(297, 2, 318, 23, red), 400);
    RenderTarget::bindWindow();
}

TEST_F(GlFixture, EverySceneDrawsWithoutErrors) {
    ASSERT_TRUE(drawAt(320, 180));
    auto names = engine.sceneNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        ASSERT_TRUE(loadScene(name)) << name;
        engine.setScreenSize(320, 180);
        step(60);
        engine.takeSounds();
        target.bind();
        r->render(engine, 320, 180);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(r->readPixels(320, 180, rgb)) << name;
        std::set<uint32_t> colours;
        for (size_t i = 0; i < rgb.size(); i += 3) colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        EXPECT_GT(colours.size(), 8u) << name << " (now " << (engine.scene() ? engine.scene()->name() : "-")
                                     << ") draws a nearly blank picture";
    }
    RenderTarget::bindWindow();
}

// The wave match's characters drawn as skinned figures by default, the
// articulated ones when the switch is off; skinned on the CPU or by the GL,
// near copies or only the far ones.
TEST_F(GlFixture, WaveCharactersAreSkinnedUnlessTurnedOff) {
    ASSERT_TRUE(drawAt(640, 360));
    ASSERT_TRUE(loadScene("wave0"));
    engine.setScreenSize(640, 360);
    step(600);
    engine.takeSounds();
    EXPECT_TRUE(r->skinnedFigures);
    r->skinnedFigures = false;
    draw();
    EXPECT_EQ(r->stats().skinnedFigures, 0);
    const std::vector<uint8_t> articulated = pic.rgb;
    r->skinnedFigures = true;
    draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(r->stats().skinnedFigures, 1) << "the hero and the zombies in view";
    EXPECT_NE(pic.rgb, articulated);
    // The far copies only (a low tier): still drawn, with no more vertices.
    const auto vertices = r->stats().vertices;
    r->figureDetail = 0;
    draw();
    EXPECT_GT(r->stats().skinnedFigures, 1);
    EXPECT_LE(r->stats().vertices, vertices);
    r->figureDetail = 1;
    // Skinned by the GL (a GPU's way) as well as on the CPU (a software GL's): the same figures.
    const bool onCpu = r->skinFiguresOnCpu;
    const auto figures = r->stats().skinnedFigures;
    r->skinFiguresOnCpu = !onCpu;
    draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(r->stats().skinnedFigures, figures);
    r->skinFiguresOnCpu = onCpu;
    RenderTarget::bindWindow();
}

// Kit characters drawn from their presentation view: the bar of the player
// (on a side of its own) green, a foe's red and half full; none once dead.
TEST_F(GlFixture, HealthBarsFollowTheCharactersView) {
    const char* scene = R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [0, 1.5, -6], "components": [{"type": "Camera"}]},
      {"name": "Me", "position": [0, 0, 0], "components": [
        {"type": "Character"}, {"type": "Health", "health": 100, "maxHealth": 100}, {"type": "Actor", "side": 5},
        {"type": "PlayerInput"}]},
      {"name": "Hero", "position": [-1.5, 0, 0], "components": [
        {"type": "Character"}, {"type": "Health", "health": 100, "maxHealth": 100}, {"type": "Actor", "side": 5}],
       "children": [{"name": "Body", "position": [0, 0.9, 0], "components": [
         {"type": "MeshRenderer", "shape": "capsule", "size": [0.8, 1.8, 0.8], "color": [0.3, 0.3, 0.6, 1],
          "part": "body"}]}]},
      {"name": "Foe", "position": [1.5, 0, 0], "components": [
        {"type": "Character"}, {"type": "Health", "health": 50, "maxHealth": 100}, {"type": "Actor", "side": 2}],
       "children": [{"name": "Body", "position": [0, 0.9, 0], "components": [
         {"type": "MeshRenderer", "shape": "capsule", "size": [0.8, 1.8, 0.8], "color": [0.3, 0.3, 0.6, 1],
          "part": "body"}]}]}
    ]})";
    ASSERT_TRUE(load(scene, "bars"));
    engine.setScreenSize(640, 360);
    step();
    ASSERT_TRUE(drawAt(640, 360));
    draw();
    // The bars sit over the heads (the figures are their characters' height),
    // above the horizon, the hero's left of the centre and the foe's right of it.
    EXPECT_GT(pic.count(200, 125, 300, 160, green), 100);
    // The player's own bar is on the HUD, not over the crosshair.
    EXPECT_EQ(pic.count(302, 0, 640, 360, green), 0);
    int foeRed = pic.count(350, 125, 450, 160, red);
    EXPECT_GT(foeRed, 40);   // half full: 45 × 4.5 px at this size
    EXPECT_LT(foeRed, 140);
    EXPECT_EQ(pic.count(0, 0, 320, 360, red), 0);

    // A death that took no health (a kill signal) still takes the bar away.
    get<kit::Character>("Foe")->deathEntry();
    draw();
    EXPECT_EQ(pic.count(0, 0, 640, 360, red), 0);
    EXPECT_GT(pic.count(200, 125, 300, 160, green), 100);
    RenderTarget::bindWindow();
}

// A wide translucent wall round the camera tints what lies beyond it and
// hides none of it; a pickup bobs in the picture, a plain lamp beside it stays.
TEST_F(GlFixture, CurtainSeenFromInsideAndPickupsBob) {
    const char* scene = R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "position": [0, 1.5, 0],
       "components": [{"type": "Camera", "background": [0.1, 0.1, 0.1, 1]}]},
      {"name": "Wall", "position": [0, 15, 0], "components": [
        {"type": "MeshRenderer", "shape": "cylinder", "size": [60, 30, 60], "color": [1, 0, 0, 0.35], "emissive": true}]},
      {"name": "Beyond", "position": [0, 1.5, 40], "components": [
        {"type": "MeshRenderer", "shape": "box", "size": [8, 8, 1], "color": [0, 1, 0, 1], "emissive": true}]},
      {"name": "Prize", "position": [-1.2, 1.2, 5], "components": [
        {"type": "Collider", "shape": "sphere", "radius": 0.9, "isTrigger": true}],
       "children": [{"name": "Star", "components": [
         {"type": "MeshRenderer", "shape": "sphere", "size": [0.5, 0.5, 0.5], "color": [1, 1, 0, 1], "emissive": true}]}]},
      {"name": "Lamp", "position": [1.2, 1.2, 5], "components": [
        {"type": "MeshRenderer", "shape": "sphere", "size": [0.5, 0.5, 0.5], "color": [1, 0, 1, 1], "emissive": true}]}
    ]})";
    ASSERT_TRUE(load(scene, "curtain"));
    engine.setScreenSize(320, 180);
    step();
    ASSERT_TRUE(drawAt(320, 180));
    // Mean colour of a block of pixels.
    auto mean = [&](int x0, int y0, int x1, int y1, int channel) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += pic.at(x, y)[channel];
        return sum / ((x1 - x0) * (y1 - y0));
    };
    SceneObject* wall = engine.scene()->findPath("Wall");
    wall->setActive(false);
    draw();
    const double beyondGreen = mean(150, 80, 170, 100, 1), backRed = mean(10, 10, 60, 40, 0);
    ASSERT_GT(beyondGreen, 200);
    wall->setActive(true);
    draw();
    EXPECT_GT(mean(10, 10, 60, 40, 0), backRed + 40) << "the wall round the camera shows from inside";
    EXPECT_GT(mean(150, 80, 170, 100, 1), beyondGreen * 0.5) << "what lies beyond it still shows";
    EXPECT_GT(mean(150, 80, 170, 100, 0), 40) << "tinted by the wall";

    // Rows of the yellow star's and the magenta lamp's centres over two seconds.
    auto row = [&](bool (*pred)(const uint8_t*)) {
        double sum = 0, n = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                if (pred(pic.at(x, y))) { sum += y; n += 1; }
        return n > 0 ? sum / n : -1.0;
    };
    double starLo = 1e9, starHi = -1e9, lampLo = 1e9, lampHi = -1e9;
    const Vec3 prizeAt = engine.scene()->findPath("Prize")->position();
    for (int i = 0; i < 12; ++i) {
        step(10);
        draw();
        const double s = row(yellow), l = row(magenta);
        ASSERT_GE(s, 0);
        ASSERT_GE(l, 0);
        starLo = std::min(starLo, s), starHi = std::max(starHi, s);
        lampLo = std::min(lampLo, l), lampHi = std::max(lampHi, l);
    }
    EXPECT_GT(starHi - starLo, 2.0) << "the pickup bobs";
    EXPECT_LT(lampHi - lampLo, 0.3) << "a lamp stays put";
    EXPECT_EQ(engine.scene()->findPath("Prize")->position().y, prizeAt.y) << "only its picture moves";
    RenderTarget::bindWindow();
}

// The effects' shake and hit-stop are presentation: a wave match drawn frame
// by frame, through its fights, kills and blood, plays exactly as the same
// match played headless.
TEST_F(GlFixture, AFightDrawnWithItsEffectsPlaysTheSameMatch) {
    ASSERT_TRUE(drawAt(320, 180));
    auto play = [&](bool drawn) {
        dwtest::Played p;
        p.cmd({{"cmd", "seed"}, {"value", 7}});
        p.store().setInt("hero", 1);
        p.store().setInt("suportehero1", 2);
        p.store().setInt("suportehero2", 6);
        EXPECT_TRUE(p.load("wave0"));
        p.cmd({{"cmd", "autoplay"}, {"on", true}});
        std::vector<SeenCharacter> seen;
        std::string trace;
        int shots = 0;
        for (int frame = 0; frame < 40 * 60 && p.engine().scene(); ++frame) {
            p.d.stepFrame(1.0f / 60);
            if (drawn) {
                target.bind();
                r->render(p.engine(), pic.w, pic.h);
            }
            if (frame % 60 != 59) continue;
            gatherCharacters(*p.engine().scene(), seen);
            char line[160];
            for (const SeenCharacter& c : seen) {
                std::snprintf(line, sizeof line, "%.5f %.5f %.3f %d %d|", c.view.position.x, c.view.position.z,
                              c.view.health, c.view.shots, c.view.hitsTaken);
                trace += line;
                shots += c.view.shots;
            }
            trace += p.cmd({{"cmd", "state"}}).dump() + "\n";
        }
        EXPECT_GT(shots, 20) << "the match should have come to blows";
        return trace;
    };
    const std::string drawn = play(true), headless = play(false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    RenderTarget::bindWindow();
    EXPECT_EQ(drawn, headless);
}

// Every program in both dialects (GL 3.3 and ES 3.0) with every quality tier's
// defines, as init and the tier's change build them.
TEST_F(GlFixture, EveryProgramBuildsInBothDialectsAtEveryTier) {
    struct Pair { const char* vs; const char* fs; };
    const Pair pairs[] = {{Renderer::meshVertexShader(), Renderer::meshFragmentShader()},
                          {Renderer::flatVertexShader(), Renderer::flatFragmentShader()},
                          {Renderer::skyVertexShader(), Renderer::skyFragmentShader()},
                          {ShadowMap::depthVertexShader(), ShadowMap::depthFragmentShader()},
                          {Renderer::copyVertexShader(), Renderer::copyFragmentShader()},
                          {Renderer::flatVertexShader(), Renderer::pictureFragmentShader()},
                          {PortraitAtlas::vertexShader(), PortraitAtlas::fragmentShader()},
                          {shaders::effectVert, shaders::effectFrag}};
    const bool esToo = win.es() || epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
    for (bool es : {false, true}) {
        if (es && !esToo) continue;  // this OpenGL cannot compile ES 3.0 shaders
        if (!es && win.es()) continue;
        for (QualityTier tier : {QualityTier::Low, QualityTier::Medium, QualityTier::High}) {
            const std::string tierDefines = qualityLevel(tier).shaderDefines();
            auto build = [&](const char* vs, const char* fs, const char* defines) {
                unsigned prog = 0;
                std::string err;
                const std::string all = tierDefines + defines;
                EXPECT_TRUE(Renderer::compileProgram(vs, fs, es, prog, &err, all.c_str()))
                    << (es ? "ES 3.0, " : "GL 3.3, ") << all << err;
                if (prog) glDeleteProgram(prog);
            };
            for (auto& p : pairs) build(p.vs, p.fs, "");
            for (int i = 0; i < Renderer::meshProgramCount(); ++i)
                build(Renderer::meshVertexShader(), Renderer::meshFragmentShader(), Renderer::meshProgramDefines(i));
            build(Renderer::skyVertexShader(), Renderer::skyFragmentShader(), Renderer::skyFarGroundDefines());
            for (const char* defines : {"", "#define LOOK_SHADOW 1\n"})
                build(Renderer::skinnedVertexShader(), Renderer::meshFragmentShader(), defines);
        }
    }
}

// A shadow's edge through the lit shader: a ground facing the sun, half of it
// behind an occluder in a shadow map of one texel a pixel. Each tier's taps
// ramp the edge over several pixels; a single comparison steps in one.
TEST_F(GlFixture, ShadowEdgesRampAtEveryTierWhereOneTapSteps) {
    constexpr int kSize = 128;
    std::string err;
    ASSERT_TRUE(target.create(kSize, kSize, &err)) << err;
    // The map: the left half's occluder nearer the sun than the ground (depth 0.5), the right half clear.
    std::vector<float> depth(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) depth[static_cast<size_t>(y * kSize + x)] = x < kSize / 2 ? 0.2f : 1.0f;
    GlTexture map = GlTexture::make();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, kSize, kSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    // A quad over the view at depth 0.5 in the light's clip space too (both matrices the identity).
    GlVertexArray vao = GlVertexArray::make();
    GlBuffer vbo = GlBuffer::make();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto rampWidth = [&](const std::string& defines) {
        unsigned prog = 0;
        std::string error;
        const std::string all = defines + "#define LOOK_SHADOW 1\n";
        EXPECT_TRUE(Renderer::compileProgram(Renderer::meshVertexShader(), Renderer::meshFragmentShader(), win.es(), prog,
                                             &error, all.c_str()))
            << error;
        if (!prog) return -1;
        glUseProgram(prog);
        auto u = [&](const char* n) { return glGetUniformLocation(prog, n); };
        glUniformMatrix4fv(u("uViewProj"), 1, GL_FALSE, identity);
        glUniformMatrix4fv(u("uLight"), 1, GL_FALSE, identity);
        glUniform1i(u("uShadowMap"), 1);
        glUniform2f(u("uShadowTexel"), 1.0f / kSize, 0.0f);
        glUniform3f(u("uCamPos"), 0, 0, -5);
        glUniform3f(u("uSunDir"), 0, 0, -1);
        glUniform3f(u("uSunColor"), 1, 1, 1);
        glUniform1f(u("uExposure"), 1);
        glVertexAttrib3f(1, 0, 0, -1);  // facing the sun and the eye
        glVertexAttrib4f(2, 1, 0, 0, 0);
        glVertexAttrib4f(3, 0, 1, 0, 0);
        glVertexAttrib4f(4, 0, 0, 1, 0);
        glVertexAttrib4f(5, 0, 0, 0, 1);
        glVertexAttrib4f(6, 0.9f, 0.9f, 0.9f, 1);
        glVertexAttrib4f(7, 0, 0, 0, 0);
        target.bind();
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::vector<uint8_t> row(kSize * 4);
        glReadPixels(0, kSize / 2, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        glDeleteProgram(prog);
        const int dark = row[static_cast<size_t>(kSize / 4) * 4], lit = row[static_cast<size_t>(kSize * 3 / 4) * 4];
        EXPECT_GT(lit - dark, 100) << all << "lit " << lit << ", in shadow " << dark;
        int between = 0;  // pixels round the edge neither lit nor in shadow: the ramp
        for (int x = kSize / 4; x < kSize * 3 / 4; ++x) {
            const int v = row[static_cast<size_t>(x) * 4];
            between += v > dark + 6 && v < lit - 6;
        }
        return between;
    };
    EXPECT_EQ(rampWidth("#define SHADOW_GRID 1\n"), 0) << "one tap a texel: a hard step";
    for (QualityTier tier : {QualityTier::Low, QualityTier::Medium, QualityTier::High}) {
        const QualityLevel q = qualityLevel(tier);
        // grid × grid taps a texel apart: a ramp grid texels wide, its inside pixels neither lit nor dark.
        EXPECT_GE(rampWidth(q.shaderDefines()), std::max(2, q.shadowGrid) - 1) << tierName(tier) << ": a soft ramp";
    }
    glUseProgram(0);
    glBindVertexArray(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    RenderTarget::bindWindow();
}

// Each tier draws the battle with its image sky: a renderer told its tier
// before init, and again after (the lit programs rebuilt), draws without errors.
TEST_F(GlFixture, TheTiersDrawTheBattleAndSwitchWhileRunning) {
    ASSERT_TRUE(drawAt(320, 180));
    ASSERT_TRUE(loadScene("gameplay"));
    engine.setScreenSize(320, 180);
    r->setQuality(QualityChoice::Low);
    EXPECT_EQ(r->qualityTier(), QualityTier::Low);
    for (QualityChoice c : {QualityChoice::Low, QualityChoice::High, QualityChoice::Medium}) {
        r->setQuality(c);
        step(30);
        engine.takeSounds();
        target.bind();
        r->render(engine, 320, 180);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << qualityName(c);
    }
    EXPECT_EQ(r->qualityTier(), QualityTier::Medium);
    RenderTarget::bindWindow();
}

}  // namespace
}  // namespace dw::client
