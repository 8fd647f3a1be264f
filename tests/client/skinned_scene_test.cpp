// The real match scenes played headless by the autoplay controller, drawn as
// the renderer draws them: every character is a skinned figure, and none is
// ever shown in its bind pose (the arms-out rest the files are modelled in),
// standing, fighting, dropping from the sky or dead on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "client/combat_events.h"
#include "client/scene_look.h"
#include "engine/core/scene.h"
#include "tests/support/played.h"

namespace dw::client {
namespace {

// The largest turn (degrees) any joint of a drawn figure has from its bind pose.
float largestTurn(const SkinnedFigures& f, const SkinnedDraw& d) {
    const size_t joints = f.assets()[static_cast<size_t>(d.asset)].joints.size();
    float most = 0;
    for (size_t j = 0; j < joints; ++j) {
        const Mat4& m = f.skin()[d.firstJoint + j];
        const float c = std::clamp((m.at(0, 0) + m.at(1, 1) + m.at(2, 2) - 1) * 0.5f, -1.0f, 1.0f);
        most = std::max(most, std::acos(c) * kRad2Deg);
    }
    return most;
}

struct Watch {
    int frames = 0, drawn = 0, dead = 0, falling = 0, landing = 0;
    std::set<int> deaths;  // the death clips seen
};

// Plays `scene` for `seconds`, drawing every third frame.
void play(const char* scene, double seconds, Watch& w) {
    DriverOptions o;
    o.seed = 5;
    dwtest::Played game(o);
    game.store().setInt("hero", 3);
    game.cmd({{"cmd", "autoplay"}, {"on", true}});
    ASSERT_TRUE(game.load(scene));
    SkinnedFigures figures;
    std::string error;
    ASSERT_TRUE(figures.load(game.engine().contentDir(), &error)) << error;
    SceneLook look;
    look.skinned = &figures;
    std::vector<SeenCharacter> seen;
    DrawList parts;
    Engine& e = game.engine();
    for (int frame = 0; e.time() < seconds; ++frame) {
        game.step();
        if (frame % 3 || !e.scene() || e.scene()->name() != scene) continue;
        look.begin(e.time(), e.scene());
        gatherCharacters(*e.scene(), seen);
        for (const SeenCharacter& s : seen) look.addCharacter(*s.object, s.view);
        parts.clear();
        look.build({}, parts);
        ++w.frames;
        EXPECT_EQ(static_cast<int>(figures.draws().size()), look.figuresDrawn()) << "every figure skinned";
        for (const SkinnedDraw& d : figures.draws()) {
            const CharacterView* v = nullptr;
            for (const SeenCharacter& s : seen)
                if (s.object == d.who) v = &s.view;
            ASSERT_NE(v, nullptr);
            ++w.drawn;
            const float turn = largestTurn(figures, d);
            EXPECT_GT(turn, 10.0f) << static_cast<const SceneObject*>(d.who)->path() << (v->dead ? " (dead)" : "")
                                   << " drawn in its bind pose at " << e.time() << " s";
            const SkinnedFigures::Blend* b = &SkinnedFigures::blendOf(d);
            if (v->dead) {
                ++w.dead;
                if (b->death >= 0) w.deaths.insert(b->death);
            }
            w.falling += b->w[SkinnedFigures::Fall] > 0.5f;
            w.landing += b->w[SkinnedFigures::Land] > 0.5f;
        }
    }
}

TEST(SkinnedScenes, TheWaveMatchNeverShowsABindPose) {
    Watch w;
    play("wave0", 45, w);
    EXPECT_GT(w.frames, 100);
    EXPECT_GT(w.drawn, w.frames * 5) << "the hero, the support and the zombies";
    EXPECT_GT(w.dead, 0) << "zombies died in view";
}

TEST(SkinnedScenes, TheBattleDropsLandsAndFightsWithoutABindPose) {
    Watch w;
    play("gameplay", 40, w);
    EXPECT_GT(w.frames, 100);
    EXPECT_GT(w.falling, 0) << "the drop's fall";
    EXPECT_GT(w.landing, 0) << "and its landing";
}

}  // namespace
}  // namespace dw::client
