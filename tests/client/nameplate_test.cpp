// The plates over characters (client/nameplates.h): the rules on a few plates,
// and real matches drawn at a phone's shape, where no two drawn plates cover
// each other by more than a small share and the player's own never shows.
// The matches are skipped, saying why, where no OpenGL context can be made.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "client/nameplates.h"
#include "client/renderer.h"
#include "client/window.h"
#include "game/match/waves.h"
#include "kit/character.h"
#include "kit/health.h"
#include "tests/support/played.h"

namespace dw::client {
namespace {

Nameplate plate(float x, float y, float distance, bool aimed = false) {
    Nameplate p;
    p.box = {x, y, 60, 24};
    p.distance = distance;
    p.aimed = aimed;
    return p;
}

float alphaAt(const std::vector<Nameplate>& plates, float distance) {
    for (const Nameplate& p : plates)
        if (p.distance == distance) return p.alpha;
    return -1;
}

TEST(Nameplates, NearerCoversFartherFarFadesAndTheAimedAndNearestStay) {
    // Apart: whole when near, fading between the two distances, gone beyond the range.
    std::vector<Nameplate> apart = {plate(0, 0, 5), plate(100, 0, 10), plate(200, 0, (kPlateFadeFrom + kPlateRange) / 2),
                                    plate(300, 0, kPlateRange + 5)};
    declutterNameplates(apart);
    EXPECT_FLOAT_EQ(alphaAt(apart, 5), 1);
    EXPECT_FLOAT_EQ(alphaAt(apart, 10), 1);
    EXPECT_NEAR(alphaAt(apart, (kPlateFadeFrom + kPlateRange) / 2), 0.5f, 1e-4f);
    EXPECT_EQ(alphaAt(apart, kPlateRange + 5), 0);
    EXPECT_EQ(apart.back().alpha, 0) << "the drawn ones come first";

    // Stacked: the nearest is drawn, the ones it covers are not; one just touching stays.
    std::vector<Nameplate> stacked = {plate(10, 5, 30), plate(0, 0, 12), plate(5, 2, 20), plate(57, 0, 25)};
    declutterNameplates(stacked);
    EXPECT_FLOAT_EQ(alphaAt(stacked, 12), 1);
    EXPECT_EQ(alphaAt(stacked, 20), 0);
    EXPECT_EQ(alphaAt(stacked, 30), 0);
    EXPECT_GT(alphaAt(stacked, 25), 0);

    // The aimed plate wins over a nearer one it overlaps, whatever its distance.
    std::vector<Nameplate> aimed = {plate(0, 0, 8), plate(4, 4, kPlateRange + 20, true)};
    declutterNameplates(aimed);
    EXPECT_FLOAT_EQ(alphaAt(aimed, kPlateRange + 20), 1);
    EXPECT_EQ(alphaAt(aimed, 8), 0);

    // Beyond the range the nearest still shows, the rest not.
    std::vector<Nameplate> far = {plate(0, 0, kPlateRange + 30), plate(100, 0, kPlateRange + 10)};
    declutterNameplates(far);
    EXPECT_FLOAT_EQ(alphaAt(far, kPlateRange + 10), kNearestPlateAlpha);
    EXPECT_EQ(alphaAt(far, kPlateRange + 30), 0);
}

constexpr int kWidth = 844, kHeight = 390;  // a phone held sideways

struct Case {
    const char* scene;
    int crowd;  // enemies added over the wave map
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.scene; }

class PlatesInAMatch : public ::testing::TestWithParam<Case> {
protected:
    GlWindow win;
    void SetUp() override {
        // Mesa's software rasteriser stays loaded: its unloading at exit would
        // read as leaks to LeakSanitizer.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        preferOffscreenWithoutDisplay();
        std::string err;
        if (!win.open(kWidth, kHeight, false, false, false, &err))
            GTEST_SKIP() << "no OpenGL context here (" << err << "); the plates need Xvfb or EGL";
    }
};

TEST_P(PlatesInAMatch, DrawnPlatesStayApartAndThePlayersNeverShows) {
    dwtest::Played p;
    p.store().setInt("hero", 1);
    p.store().setInt("modo", 0);
    p.engine().random().setSeed(5);
    p.cmd({{"cmd", "autoplay"}, {"on", true}});
    ASSERT_TRUE(p.load(GetParam().scene));
    Engine& engine = p.engine();
    engine.setScreenSize(kWidth, kHeight);
    if (GetParam().crowd) {
        Scene& s = *engine.scene();
        auto* w = s.findComponentOf<game::waves>();
        ASSERT_NE(w, nullptr);
        Random& r = engine.random();
        for (int i = 0; i < GetParam().crowd; ++i)
            s.instantiate(*w->inimigos.get(), {r.range(-13.0f, 50.0f), 0.0f, r.range(-31.0f, 57.0f)}, Quat::identity());
    }
    Renderer renderer;
    RenderTarget target;
    std::string err;
    ASSERT_TRUE(renderer.init(&err, win.es()) && target.create(kWidth, kHeight, &err)) << err;
    p.step(30);
    // Nobody dies: the crowds stay on the screen.
    for (auto* c : engine.scene()->findComponentsOf<kit::Character>())
        if (auto* h = c->health()) h->maxHealth = h->health = 1.0e12f;
    engine.input().mouseDown(0, {kWidth * 0.5f, kHeight * 0.5f});  // the battle's ring starts shrinking

    int crowded = 0, cluttered = 0, drawnTwo = 0;
    for (int frame = 0; frame < 2400; ++frame) {
        p.step();
        if (frame % 20) continue;
        target.bind();
        renderer.render(engine, kWidth, kHeight);
        const std::vector<Nameplate>& plates = renderer.nameplates();
        const SceneObject* player = engine.scene()->findWithTag("Player");
        std::vector<const Nameplate*> drawn;
        bool overlapping = false;
        for (size_t i = 0; i < plates.size(); ++i) {
            if (plates[i].alpha > 0) drawn.push_back(&plates[i]);
            for (size_t j = i + 1; j < plates.size() && !overlapping; ++j)
                overlapping = overlapShare(plates[i].box, plates[j].box) > kPlateOverlap;
        }
        crowded += plates.size() >= 3;
        cluttered += overlapping;
        drawnTwo += drawn.size() >= 2;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_TRUE(!player || drawn[i]->who != player) << "the player's own plate, frame " << frame;
            for (size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_LE(overlapShare(drawn[i]->box, drawn[j]->box), kPlateOverlap + 1e-3f) << "frame " << frame;
        }
    }
    // The matches had plates to sort out: crowds, covered plates, several shown at once.
    EXPECT_GT(crowded, 0);
    EXPECT_GT(cluttered, 0);
    EXPECT_GT(drawnTwo, 0);
}

INSTANTIATE_TEST_SUITE_P(Matches, PlatesInAMatch, ::testing::Values(Case{"gameplay", 0}, Case{"wave0", 120}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace dw::client
