// The characters of the real match scenes as presentation sees them (their
// CharacterView), played headless by the autoplay controller: what would be
// drawn moves as the match does, and presenting every character every frame,
// as the renderer does, leaves the match exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/character_view.h"
#include "engine/core/scene.h"
#include "tests/support/played.h"

namespace {

using json = nlohmann::json;

// One character in one frame. The view is a copy that outlives the frame, while the object pointer
// is good only as long as the scene keeps the object.
struct Shown {
    const dw::SceneObject* object;
    dw::CharacterView view;
};

// Every active character of the running scene, as the renderer finds them.
std::vector<Shown> presentAll(const dw::Scene& scene) {
    std::vector<Shown> out;
    // The lambda receives itself as a parameter because it has no name to call itself by, and the
    // written return type is what lets it recurse.
    auto walk = [&](auto& self, const dw::SceneObject* o) -> void {
        // An inactive object hides everything below it, so the whole branch is dropped.
        if (!o->activeSelf()) return;
        if (const dw::CharacterPresenter* p = dw::characterPresenter(*o)) {
            // The entry is added first and filled in place. The reference to it is used at once,
            // before another push_back could move the vector's storage.
            out.push_back({o, {}});
            p->present(out.back().view);
            // The walk stops at a character: anything nested under one is not listed separately.
            return;
        }
        for (const dw::SceneObject* c : o->children()) self(self, c);
    };
    for (const dw::SceneObject* r : scene.roots())
        if (!r->isTemplate()) walk(walk, r);
    return out;
}

// The end state of a match, not to be confused with dwtest::Played, the game that is driven; that
// one is written with its namespace here. Equality is exact, the position included.
struct Played {
    int score = 0, onda = 0, zombies = 0, xp = 0;
    dw::Vec3 hero;
    bool operator==(const Played&) const = default;
};

// What the watched run gathers over all its frames; the test checks the totals afterwards. The
// hero's side stays -1 until a player has been presented.
struct WaveWatch {
    int frames = 0;
    int heroShots = 0, heroHitsOnEnemies = 0, enemiesSeenDead = 0, enemiesHit = 0, houses = 0;
    int heroSide = -1;
    bool enemiesNamed = false, enemyOnHeroSide = false;
};

// Plays the wave match for `seconds` with the autoplay controller; with a
// watch, presents every character every frame and checks what moves.
Played playWave(double seconds, WaveWatch* watch) {
    dw::DriverOptions o;
    o.seed = 7;
    dwtest::Played game(o);
    game.store().setInt("hero", 1);
    game.cmd({{"cmd", "autoplay"}, {"on", true}});
    EXPECT_TRUE(game.load("wave0"));
    dw::Engine& e = game.engine();
    // Each character's view in the previous frame, keyed by object. It is rebuilt every frame, so
    // objects that have been removed drop out and are not compared again.
    std::map<const dw::SceneObject*, dw::CharacterView> last;
    double before = e.time();
    while (e.time() < seconds) {
        game.step();
        // The unwatched run leaves here, so the two runs differ in nothing but the presenting and
        // the checks that read it.
        if (!watch) continue;
        const double now = e.time();
        ++watch->frames;
        std::vector<Shown> all = presentAll(*e.scene());
        int players = 0;
        // Points into the vector of this frame, which must not grow or be moved from until the
        // hero's checks are done.
        const Shown* hero = nullptr;
        for (const Shown& s : all) {
            const dw::CharacterView& v = s.view;
            if (v.player) {
                ++players;
                hero = &s;
                EXPECT_EQ(s.object->tag, "Player");
            }
            // A structure is counted when it was not there in the previous frame, so one that
            // stands throughout counts once.
            if (v.structure && !last.count(s.object)) ++watch->houses;
            auto it = last.find(s.object);
            // A character seen for the first time has nothing to be compared with.
            if (it == last.end()) continue;
            const dw::CharacterView& was = it->second;
            // Counters only grow, their times are the frame's, and the dead stay dead.
            EXPECT_GE(v.shots, was.shots);
            EXPECT_GE(v.hitsTaken, was.hitsTaken);
            if (v.shots > was.shots) {
                // The time must fall after the previous frame and no later than this one, so a
                // counter that grows with a stale time is caught.
                EXPECT_TRUE(v.lastShotTime > before && v.lastShotTime <= now);
            }
            if (v.hitsTaken > was.hitsTaken) {
                EXPECT_TRUE(v.lastHitTime > before && v.lastHitTime <= now);
            }
            if (was.dead) {
                EXPECT_TRUE(v.dead) << s.object->path();
            }
        }
        EXPECT_EQ(players, 1) << "at " << now;
        if (hero) {
            const dw::CharacterView& h = hero->view;
            watch->heroSide = h.side;
            auto it = last.find(hero->object);
            // The hero's shots are counted in frames: two shots in one frame add one.
            if (it != last.end() && h.shots > it->second.shots) {
                ++watch->heroShots;
                // A shot that hit ended on an enemy's body.
                if (h.shotEnd == dw::ShotEnd::Hit)
                    for (const Shown& s : all) {
                        const dw::CharacterView& v = s.view;
                        if (v.side == h.side || v.structure) continue;
                        float dx = v.position.x - h.shotTo.x, dz = v.position.z - h.shotTo.z;
                        // Distance on the ground only, height ignored, with 0.3 of slack around
                        // the body: a radius of 0.4 accepts a shot that ended less than 0.7 from
                        // the centre.
                        if (std::sqrt(dx * dx + dz * dz) < v.radius + 0.3f) {
                            ++watch->heroHitsOnEnemies;
                            // One enemy is enough; without this a shot ending between two close
                            // bodies would count twice.
                            break;
                        }
                    }
            }
        }
        // A second pass, because enemies are told apart by the hero's side, which is known only
        // once the first pass has met the hero.
        for (const Shown& s : all) {
            const dw::CharacterView& v = s.view;
            if (v.player || v.structure || v.side == watch->heroSide) continue;
            if (!v.name.empty()) watch->enemiesNamed = true;
            auto it = last.find(s.object);
            if (it == last.end()) continue;
            // Counts the change from alive to dead, so a body that lies there for seconds is
            // counted once.
            if (v.dead && !it->second.dead) ++watch->enemiesSeenDead;
            if (v.hitsTaken > it->second.hitsTaken) ++watch->enemiesHit;
        }
        last.clear();
        // The views are moved out, so nothing may read them through the vector after this point.
        for (Shown& s : all) last.emplace(s.object, std::move(s.view));
        before = now;
    }
    dw::SettingsStore& st = game.store();
    Played p{st.getInt("score"), st.getInt("onda"), st.getInt("zombies"), st.getInt("xp"), {}};
    if (dw::SceneObject* h = e.scene()->findWithTag("Player")) p.hero = h->position();
    return p;
}

}  // namespace

TEST(CharacterViewScene, WaveMatchSeenThroughTheViewAndUnchangedByIt) {
    // 70 s: the first wave arrives at 30 s and the hero fights it.
    WaveWatch w;
    Played watched = playWave(70, &w);
    EXPECT_EQ(w.houses, 3);
    EXPECT_EQ(w.heroSide, 1);
    EXPECT_GT(w.heroShots, 5);
    EXPECT_GT(w.heroHitsOnEnemies, 0);
    EXPECT_GT(w.enemiesHit, 0);
    EXPECT_GT(w.enemiesSeenDead, 0);
    EXPECT_GT(watched.score, 0);
    EXPECT_FALSE(w.enemiesNamed);  // wave enemies carry no name

    // Same seed and length with nothing presented: any write or random draw made by presenting
    // would show up as a different outcome.
    Played unwatched = playWave(70, nullptr);
    EXPECT_TRUE(watched == unwatched) << "score " << watched.score << " vs " << unwatched.score;
}

TEST(CharacterViewScene, BattleDropFallsThenLandsWithTheNamesTheGameGave) {
    struct Case {
        const char* scene;
        int modo;
        const char* prefix;
    };
    for (const Case& c : {Case{"gameplay", 0, "User"}, Case{"gameplayzombie", 1, "Zombie"}}) {
        SCOPED_TRACE(c.scene);
        dwtest::Played game;
        // The keys and the seed are set before the load, because the names and the drop are made
        // from them as the scene starts.
        game.store().setInt("modo", c.modo);
        game.store().setInt("hero", 2);
        game.engine().random().setSeed(5);
        ASSERT_TRUE(game.load(c.scene));
        game.step(10);
        std::vector<Shown> all = presentAll(*game.engine().scene());
        int falling = 0, named = 0, players = 0;
        for (const Shown& s : all) {
            const dw::CharacterView& v = s.view;
            players += v.player;
            if (v.player) continue;
            // Airborne and already moving down. Ten frames in, a character still at rest would not
            // count.
            falling += !v.grounded && v.velocity.y < 0;
            // The prefix followed by exactly three characters, as the number in a name runs from
            // 101 to 998: "User412" has 4 + 3 = 7.
            named += v.name.rfind(c.prefix, 0) == 0 && v.name.size() == std::string(c.prefix).size() + 3;
        }
        EXPECT_EQ(players, 1);
        EXPECT_GE(falling, 15);  // every opponent dropped from high up
        EXPECT_GE(named, 15);
        game.step(60 * 4);
        // Presented afresh, since the views taken earlier are copies from the tenth frame. The
        // dead are left out of the landing check.
        for (const Shown& s : presentAll(*game.engine().scene())) {
            if (!s.view.dead) {
                EXPECT_TRUE(s.view.grounded) << s.object->path() << " still in the air";
            }
        }
    }
}
