// The maps' models under content/art: every one loads and passes the loader's
// checks, names its script, dresses scenes that exist, and has its textures;
// the yard's houses and well stand on the scene's colliders; damaged files are
// errors; and the wave match drawn offscreen shows each house in the state its
// health calls for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/renderer.h"
#include "client/window.h"
#include "client/world_models.h"
#include "engine/core/character_view.h"
#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "kit/health.h"
#include "tests/support/headless.h"

namespace dw::client {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(DUSKWARD_SOURCE_DIR) / "content";

// Every .glb that says it is a map's model; the figures fail the kind check.
std::vector<fs::path> mapModels() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kContent / "art")) {
        if (e.path().extension() != ".glb") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (head.find("\"kind\":\"world\"") != std::string::npos) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WorldModels, EveryFileLoadsNamesItsScriptAndHasItsTextures) {
    const auto files = mapModels();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        WorldModel m;
        std::string error;
        ASSERT_TRUE(loadWorldModel(f.string(), m, error)) << error;
        EXPECT_LT(fs::file_size(f), 2u << 20);
        ASSERT_FALSE(m.source.empty());
        EXPECT_TRUE(fs::exists(fs::path(DUSKWARD_SOURCE_DIR) / m.source)) << m.source;
        EXPECT_NE(m.generator.find(m.source), std::string::npos) << m.generator;
        ASSERT_FALSE(m.scenes.empty());
        for (const auto& s : m.scenes) EXPECT_TRUE(fs::exists(kContent / "scenes" / (s + ".json"))) << s;
        for (const auto& mat : m.materials) {
            SCOPED_TRACE(mat.name);
            for (int image : {mat.baseImage, mat.normalImage, mat.roughImage}) {
                ASSERT_GE(image, 0);
                const WorldImage& im = m.images[static_cast<size_t>(image)];
                EXPECT_GE(std::min(im.width, im.height), 64);
                EXPECT_LE(std::max(im.width, im.height), 512);
            }
        }
        // Instanced: far fewer meshes than pieces placed.
        EXPECT_LT(m.meshes.size() * 3, m.pieces.size());
    }
}

TEST(WorldModels, DamagedFilesAreErrorsNotCrashes) {
    const auto files = mapModels();
    ASSERT_FALSE(files.empty());
    std::ifstream in(files.front(), std::ios::binary);
    std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WorldModel m;
    std::string error;
    ASSERT_TRUE(loadWorldModel(good, m, error)) << error;
    for (size_t cut : {size_t{0}, size_t{12}, size_t{40}, good.size() / 2, good.size() - 4}) {
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(loadWorldModel(bad, m, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(m.pieces.empty());
    }
    // A JSON edit of the same length: a primitive without its material.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::vector<uint8_t> bad = good;
        const uint32_t length = bad[12] | bad[13] << 8 | bad[14] << 16 | static_cast<uint32_t>(bad[15]) << 24;
        std::string json(reinterpret_cast<const char*>(bad.data()) + 20, length);
        const size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) json.replace(at, from.size(), to);
        std::copy(json.begin(), json.end(), bad.begin() + 20);
        return bad;
    };
    EXPECT_FALSE(loadWorldModel(edited("\"material\":0", "\"materiel\":0"), m, error));
    EXPECT_NE(error.find("material"), std::string::npos) << error;
    EXPECT_FALSE(loadWorldModel(edited("\"kind\":\"world\"", "\"kind\":\"wxrld\""), m, error));
    // A figure's file is not a map's model.
    EXPECT_FALSE(loadWorldModel((kContent / "art" / "human.glb").string(), m, error));
    EXPECT_FALSE(loadWorldModel((kContent / "art" / "none.glb").string(), m, error));
}

// The pieces' bounds in the world (their primitives' boxes under the matrix).
void boundsOf(const WorldModel& m, const WorldPiece& p, Vec3& lo, Vec3& hi) {
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (const WorldPrimitive& pr : m.meshes[static_cast<size_t>(p.mesh)].primitives)
        for (int c = 0; c < 8; ++c) {
            Vec3 v = p.world.transformPoint({c & 1 ? pr.hi.x : pr.lo.x, c & 2 ? pr.hi.y : pr.lo.y, c & 4 ? pr.hi.z : pr.lo.z});
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
}

TEST(WorldModels, TheYardsHousesStandOnTheScenesColliders) {
    WorldModel m;
    std::string error;
    ASSERT_TRUE(loadWorldModel((kContent / "art" / "yard.glb").string(), m, error)) << error;
    SettingsStore store;
    store.setInt("hero", 1);
    Engine engine(store);
    ASSERT_TRUE(engine.loadSceneNow("wave0", &error)) << error;
    engine.step(1.0f / 60);
    ASSERT_EQ(m.houses.size(), 3u);
    for (size_t h = 0; h < m.houses.size(); ++h) {
        SCOPED_TRACE(m.houses[h].name);
        SceneObject* house = engine.scene()->findPath("Houses/" + m.houses[h].name);
        ASSERT_NE(house, nullptr);
        Collider* col = house->getComponent<Collider>();
        ASSERT_NE(col, nullptr);
        Vec3 clo, chi;
        col->bounds(clo, chi);
        int walls = 0;
        for (const WorldPiece& p : m.pieces) {
            if (p.house != static_cast<int>(h) || !p.walls) continue;
            ++walls;
            Vec3 lo, hi;
            boundsOf(m, p, lo, hi);
            EXPECT_NEAR(lo.x, clo.x, 0.05f);
            EXPECT_NEAR(hi.x, chi.x, 0.05f);
            EXPECT_NEAR(lo.z, clo.z, 0.05f);
            EXPECT_NEAR(hi.z, chi.z, 0.05f);
            EXPECT_NEAR(lo.y, clo.y, 0.05f);  // on the ground, not sunk, not floating
            EXPECT_LE(hi.y, chi.y + 0.05f);
        }
        EXPECT_EQ(walls, 2);  // intact and damaged
        for (int s = 0; s < kHouseStates; ++s)
            EXPECT_TRUE(std::any_of(m.pieces.begin(), m.pieces.end(),
                                    [&](const WorldPiece& p) { return p.house == static_cast<int>(h) && p.state == s; }))
                << "state " << s;
    }
    // The well inside its collider, standing on the ground.
    SceneObject* well = engine.scene()->findPath("Map/Well");
    ASSERT_NE(well, nullptr);
    Vec3 clo, chi;
    well->getComponent<Collider>()->bounds(clo, chi);
    int inside = 0;
    for (const WorldPiece& p : m.pieces) {
        Vec3 lo, hi;
        boundsOf(m, p, lo, hi);
        const Vec3 c = (lo + hi) * 0.5f;
        if (p.house >= 0 || p.ground || c.x < clo.x || c.x > chi.x || c.z < clo.z || c.z > chi.z) continue;
        ++inside;
        EXPECT_GE(lo.x, clo.x - 0.15f);
        EXPECT_LE(hi.x, chi.x + 0.15f);
        EXPECT_NEAR(lo.y, 0.0f, 0.05f);
    }
    EXPECT_EQ(inside, 1);
}

TEST(WorldModels, HouseStatesFollowHealth) {
    CharacterView v;
    v.structure = true;
    v.maxHealth = 2000;
    struct Case { float health; bool dead; HouseState want; };
    for (const Case& c : {Case{2000, false, HouseState::Intact}, Case{1001, false, HouseState::Intact},
                          Case{1000, false, HouseState::Damaged}, Case{1, false, HouseState::Damaged},
                          Case{0, false, HouseState::Wrecked}, Case{500, true, HouseState::Wrecked}}) {
        v.health = c.health;
        v.dead = c.dead;
        EXPECT_EQ(houseStateFor(v), c.want) << c.health;
    }
}

// The wave match drawn offscreen: the yard stands in for the scene's boxes, and
// a house's model follows its health from whole to damaged to wrecked, and stays
// wrecked once the match has taken the house away.
struct YardRender : ::testing::Test, dwtest::Headless {
    static constexpr int W = 320, H = 180;
    GlWindow win;
    Renderer r;
    RenderTarget target;
    void SetUp() override {
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        preferOffscreenWithoutDisplay();
        std::string err;
        if (!win.open(W, H, false, false, false, &err)) GTEST_SKIP() << "no OpenGL context here (" << err << ")";
        ASSERT_TRUE(r.init(&err, win.es())) << err;
        ASSERT_TRUE(target.create(W, H, &err)) << err;
        store.setInt("hero", 1);
        ASSERT_TRUE(engine.loadSceneNow("wave0", &err)) << err;
        engine.setScreenSize(W, H);
    }
    void TearDown() override { RenderTarget::bindWindow(); }
    std::vector<uint8_t> frame() {
        engine.step(1.0f / 60);
        target.bind();
        r.render(engine, W, H);
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(r.readPixels(W, H, rgb));
        return rgb;
    }
    static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i + 2 < a.size(); i += 3)
            n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 40;
        return n;
    }
    kit::Health& health(const char* house) {
        return *engine.scene()->findPath(std::string("Houses/") + house)->getComponent<kit::Health>();
    }
};

TEST_F(YardRender, HouseStateFollowsItsHealth) {
    frame();
    const std::vector<uint8_t> whole = frame();
    EXPECT_GT(r.stats().worldPieces, 50);
    EXPECT_EQ(r.stats().houses[0], 3);
    const int drawCalls = r.stats().drawCalls;

    health("Casa3").takeDamage(health("Casa3").maxHealth * 0.6f);
    frame();
    EXPECT_EQ(r.stats().houses[0], 2);
    EXPECT_EQ(r.stats().houses[1], 1);

    health("Casa3").takeDamage(1e9f);
    frame();
    EXPECT_EQ(r.stats().houses[2], 1);
    // Gone from the scene after its ruin's time: the model's ruin stays.
    for (int i = 0; i < 6 * 60 && engine.scene()->findPath("Houses/Casa3"); ++i) engine.step(1.0f / 60);
    EXPECT_EQ(engine.scene()->findPath("Houses/Casa3"), nullptr);
    frame();
    EXPECT_EQ(r.stats().houses[2], 1);
    EXPECT_EQ(r.stats().houses[0], 2);

    // Off: the scene's own boxes again, and no model pieces.
    r.worldModels = false;
    const std::vector<uint8_t> boxes = frame();
    EXPECT_EQ(r.stats().worldPieces, 0);
    EXPECT_NE(r.stats().drawCalls, drawCalls);
    EXPECT_GT(differing(whole, boxes), W * H / 10);
}

}  // namespace
}  // namespace dw::client
