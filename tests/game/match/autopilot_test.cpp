// The autoplay controller on the real match scenes, through the driver.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "game/match/AutoPilot.h"
#include "kit/kit.h"
#include "tests/support/played.h"

using dw::game::AutoPilot;

using json = nlohmann::json;

namespace {

// Returns the first object tagged "Player" that also carries a Character; tagged objects without
// one are passed over. The result is null when none matches, and the pointer belongs to the scene
// loaded now, so it is asked for again after each load.
dw::SceneObject* player(dwtest::Played& game) {
    for (dw::SceneObject* o : game.engine().scene()->findAllWithTag("Player"))
        if (o->getComponent<dw::kit::Character>()) return o;
    return nullptr;
}

// The outcome of one run, compared field by field. The hero's position is compared exactly, with
// no tolerance, so even a tiny drift between two runs of one seed counts as a difference.
struct Summary {
    int score, onda, zombies;
    dw::Vec3 hero;
    bool operator==(const Summary& o) const {
        return score == o.score && onda == o.onda && zombies == o.zombies && hero == o.hero;
    }
};

// Plays a whole match in a fresh game and returns its outcome. The hero and the autoplay switch
// are set before the load, so the match runs under them from its first frame.
Summary playWave(uint64_t seed, int frames) {
    dw::DriverOptions o;
    o.seed = seed;
    dwtest::Played game(o);
    game.cmd({{"cmd", "set"}, {"key", "hero"}, {"value", 1}});
    game.cmd({{"cmd", "autoplay"}, {"on", true}});
    game.cmd({{"cmd", "load"}, {"scene", "wave0"}});
    game.cmd({{"cmd", "step"}, {"frames", frames}});
    dw::SceneObject* p = player(game);
    // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value. The conditional in the return then covers a null player.
    EXPECT_NE(p, nullptr);
    return {game.store().getInt("score"), game.store().getInt("onda"), game.store().getInt("zombies"),
            p ? p->position() : dw::Vec3{}};
}

}  // namespace

TEST(AutoPilot, PlaysTheWaveMatchKillingEnemiesAndIsDeterministicForASeed) {
    // 40 s: the first wave arrives at 30 s and the bot fights it.
    Summary a = playWave(7, 60 * 75);
    EXPECT_GE(a.onda, 1);
    EXPECT_GT(a.score, 0);  // kills scored through the kit hooks
    // The second run builds its own game from the same seed, so nothing is carried over from the
    // first.
    Summary b = playWave(7, 60 * 75);
    // The message prints the scores only. If they look equal in a failure, the difference lies in
    // the wave, the zombie count or the hero's position.
    EXPECT_TRUE(a == b) << a.score << " vs " << b.score;
}

TEST(AutoPilot, AttachesInFollowingScenesTakesOverInputAndTurnsOff) {
    dwtest::Played game;
    game.cmd({{"cmd", "set"}, {"key", "hero"}, {"value", 2}});
    // Without an "on" field the command switches autoplay on.
    json on = game.cmd({{"cmd", "autoplay"}});
    EXPECT_TRUE(on["pilot"].is_null());  // no scene yet
    game.cmd({{"cmd", "load"}, {"scene", "wave0"}});
    game.cmd({{"cmd", "step"}, {"frames", 3}});
    dw::SceneObject* p = player(game);
    ASSERT_NE(p, nullptr);
    auto* pilot = p->getComponent<AutoPilot>();
    ASSERT_NE(pilot, nullptr);
    EXPECT_TRUE(pilot->enabled);
    // The player's own input is disabled while the pilot is enabled, so that only one of them
    // drives the character; switching off reverses both.
    EXPECT_FALSE(p->getComponent<dw::kit::PlayerInput>()->enabled);
    json off = game.cmd({{"cmd", "autoplay"}, {"on", false}});
    EXPECT_FALSE(off["autoplay"].get<bool>());
    // Turning off disables the component but leaves it on the object, which is why the pointer
    // taken earlier can still be read here.
    EXPECT_FALSE(pilot->enabled);
    EXPECT_TRUE(p->getComponent<dw::kit::PlayerInput>()->enabled);
    // A new scene after turning off gets no pilot.
    game.cmd({{"cmd", "load"}, {"scene", "wave0"}});
    game.cmd({{"cmd", "step"}, {"frames", 3}});
    EXPECT_EQ(player(game)->getComponent<AutoPilot>(), nullptr);
    json bad = game.d.handle({{"cmd", "autoplay"}, {"on", "yes"}});
    // The default of true makes a reply that has no "ok" field fail the test too.
    EXPECT_FALSE(bad.value("ok", true));
}

TEST(AutoPilot, HealsWithTheKeyWhenLowUsingAPotion) {
    dwtest::Played game;
    game.cmd({{"cmd", "set"}, {"key", "hero"}, {"value", 1}});
    game.cmd({{"cmd", "autoplay"}});
    game.cmd({{"cmd", "load"}, {"scene", "wave0"}});
    game.cmd({{"cmd", "step"}, {"frames", 3}});
    // The hero starts with exactly one potion; the counts of heals below depend on it.
    ASSERT_EQ(game.store().getInt("saude"), 1);
    auto* hp = player(game)->getComponent<dw::kit::Health>();
    hp->health = hp->maxHealth * 0.2f;
    game.cmd({{"cmd", "step"}, {"frames", 3}});
    EXPECT_EQ(player(game)->getComponent<AutoPilot>()->heals, 1);
    EXPECT_EQ(game.store().getInt("saude"), 0);  // the wave controller spent the potion
    game.cmd({{"cmd", "step"}, {"frames", 60}});
    // 190 leaves 10 points of slack under the 200 given. As health is capped at its maximum, this
    // can pass only with a maximum above 237.5.
    EXPECT_GT(hp->health, hp->maxHealth * 0.2f + 190.0f);  // the heal object's contact gave 200
    EXPECT_EQ(player(game)->getComponent<AutoPilot>()->heals, 1);  // no potion left: not asked again
}

TEST(AutoPilot, BattleFightersHuntAndEachDeathIsCounted) {
    dwtest::Played game;
    std::string objs = R"({"name": "Me", "template": "kit_battlehero3", "position": [0, 12, 0]})";
    for (int i = 0; i < 5; ++i)
        objs += R"(, {"name": "F)" + std::to_string(i) + R"(", "template": "kit_fighter", "position": [)" +
                std::to_string(-20 + 10 * i) + ", 15, 25]}";
    std::string err;
    game.store().setInt("modo", 0);
    // The player and the five fighters, set by hand to match the objects listed above.
    game.store().setInt("totalalive", 6);
    ASSERT_TRUE(game.engine().loadSceneFromText("battle", "{\"objects\": [" + objs + "]}", &err)) << err;
    game.cmd({{"cmd", "autoplay"}});
    game.cmd({{"cmd", "step"}, {"frames", 60 * 120}});
    int dead = 0;
    // Deaths are tallied from the bodies still in the scene, so the sums below hold only while
    // dead fighters are left lying. Two dead, for example, means 4 alive and 30 xp.
    for (auto* c : game.engine().scene()->findComponentsOf<dw::kit::Character>()) dead += c->alive ? 0 : 1;
    EXPECT_GE(dead, 1);
    EXPECT_EQ(game.store().getInt("totalalive"), 6 - dead);
    EXPECT_EQ(game.store().getInt("xp"), 15 * dead);
    // Everyone landed from the drop and the names follow "modo" 0.
    EXPECT_EQ(game.engine().scene()->findPath("F0")->position().y, 0.0f);
    EXPECT_EQ(game.engine().scene()->findPath("F0")->getComponent<dw::kit::NameLabel>()->displayName.rfind("User", 0), 0u);
    bool playerDead = !player(game)->getComponent<dw::kit::Character>()->alive;
    EXPECT_EQ(game.store().getInt("encerra"), playerDead ? 1 : 0);
}

TEST(AutoPilot, WalksToPrizesAndCollectsThem) {
    dwtest::Played game;
    game.cmd({{"cmd", "set"}, {"key", "hero"}, {"value", 1}});
    game.cmd({{"cmd", "autoplay"}});
    game.cmd({{"cmd", "load"}, {"scene", "wave0"}});
    auto prizes = [&] { return game.engine().scene()->findComponents("premio").size(); };
    size_t most = 0;
    bool placed = false;
    // Steps 60 frames at a time, at most 200 times, until the count is two below its peak: a peak
    // of 5 stops the loop at 3. Adding 1 on the left, not subtracting from the peak, keeps the
    // unsigned values from wrapping at 0.
    for (int s = 0; s < 200 && !(placed && prizes() + 1 < most); ++s) {
        game.cmd({{"cmd", "step"}, {"frames", 60}});
        size_t n = prizes();
        if (n > most) {
            most = n;
            placed = true;
        }
    }
    ASSERT_TRUE(placed) << "no prizes were placed";
    EXPECT_LT(prizes() + 1, most);  // at least two collected (and removed 2 s later)
}
