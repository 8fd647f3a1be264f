// The wave-defence match played headless on its real scene files, through the
// driver (the same code path as duskward-driver).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "apps/driver/driver.h"
#include "engine/ui.h"
#include "game/heroes/premio.h"
#include "game/match/KitCharacter.h"
#include "game/match/KitHealth.h"
#include "game/match/waves.h"

using dw::game::KitCharacter;
using dw::game::KitHealth;
using dw::game::premio;
using dw::game::waves;

namespace {

using json = nlohmann::json;

struct WaveMatch : ::testing::Test {
    dw::Driver d;

    json cmd(const json& c) {
        json a = d.handle(c);
        EXPECT_TRUE(a.value("ok", false)) << c.dump() << " -> " << a.dump();
        return a;
    }
    void load(const std::string& scene = "wave0", int hero = 1, uint64_t seed = 7) {
        d.store().setInt("hero", hero);
        cmd({{"cmd", "seed"}, {"value", seed}});
        cmd({{"cmd", "load"}, {"scene", scene}});
        ASSERT_NE(controller(), nullptr);
    }
    dw::Engine& e() { return d.engine(); }
    waves* controller() { return e().scene() ? e().scene()->findComponentOf<waves>() : nullptr; }
    int key(const char* k) { return d.store().getInt(k); }
    dw::SceneObject* at(const std::string& path) { return e().scene()->findPath(path); }
    bool shown(const std::string& path) {
        dw::SceneObject* o = at(path);
        return o && o->activeInHierarchy();
    }
    std::string label(const std::string& path) {
        auto* t = at(path) ? at(path)->getComponent<dw::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    void frame() { d.stepFrame(d.frameTime()); }
    void frames(int n) { cmd({{"cmd", "step"}, {"frames", n}}); }
    void seconds(double s) {  // game seconds, whatever the time scale
        double until = e().time() + s;
        while (e().time() < until - 1e-9) frame();
    }
    // Steps until the condition holds; false when it did not within the limit.
    bool stepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    std::vector<KitCharacter*> enemies() {
        std::vector<KitCharacter*> out;
        for (auto* c : e().scene()->findComponentsOf<KitCharacter>())
            if (c->modojogo == 2 && c->alive) out.push_back(c);
        return out;
    }
    void kill(KitCharacter* c) { c->object()->getComponent<KitHealth>()->takeDamage(1.0e7f); }
    // Deaths write the enemy's own copy of the counters minus one, so kills are
    // made one per frame, each by an enemy whose copies its last step refreshed.
    bool killAllEnemies(int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            auto all = enemies();
            if (all.empty()) return true;
            for (auto* c : all)
                if (c->zombies == key("zombies") && c->onda == key("onda")) { kill(c); break; }
            frame();
        }
        return enemies().empty();
    }
    // The houses hold out, so the waves can be watched without the match ending.
    void protectHouses() {
        for (const char* h : {"Houses/Casa1", "Houses/Casa2", "Houses/Casa3"}) {
            auto* kh = at(h)->getComponent<KitHealth>();
            kh->maxHealth = kh->health = 1.0e9f;
        }
    }
    void destroyHouse(const std::string& path) { at(path)->getComponent<KitHealth>()->takeDamage(1.0e12f); }
    int prizes() { return static_cast<int>(e().scene()->findComponentsOf<premio>().size()); }
};

TEST_F(WaveMatch, MatchStartResetsKeysAndShowsOnlyTheChosenHero) {
    d.store().setInt("score", 99);
    d.store().setInt("saude", 7);
    d.store().setInt("onda", 12);
    d.store().setInt("morretodos", 1);
    e().setTimeScale(0.5f);
    load("wave0", 3);
    EXPECT_EQ(key("score"), 0);
    EXPECT_EQ(key("saude"), 1);
    EXPECT_EQ(key("onda"), 0);
    EXPECT_EQ(key("morretodos"), 0);
    EXPECT_EQ(key("zombies"), 4);
    EXPECT_EQ(e().timeScale(), 1.0f);
    for (int n = 1; n <= 7; ++n) {
        std::string N = std::to_string(n);
        EXPECT_EQ(shown("Heroes/Hero" + N), n == 3) << n;
        EXPECT_EQ(shown("HUD/hero" + N + "u"), n == 3) << n;
        EXPECT_EQ(shown("HUD/hero" + N + "u1"), n == 3) << n;
    }
    frame();
    EXPECT_EQ(label("HUD/nexttx"), "Next Wave in 30 seconds");
    EXPECT_EQ(label("HUD/saudetx"), "1");
    EXPECT_EQ(label("HUD/tempo2tx"), "");
    EXPECT_TRUE(shown("Music/Intro"));
    EXPECT_FALSE(shown("Music/Action"));
    EXPECT_TRUE(shown("Cameras/NovaCam"));
    seconds(6.05);
    EXPECT_TRUE(shown("Cameras/Match"));
    EXPECT_FALSE(shown("Cameras/NovaCam"));
    // The four enemies the start counts are on the field.
    EXPECT_EQ(static_cast<int>(enemies().size()), 4);
    EXPECT_EQ(label("HUD/zombiestx"), "4");
}

TEST_F(WaveMatch, FirstWaveComesAt30sWith4To12EnemiesOnTheEdges) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        load("wave0", 1, seed);
        size_t before = e().scene()->objectCount();
        double t0 = e().time();  // game time runs on across loads
        ASSERT_TRUE(stepUntil([&] { return key("onda") == 1; }, 31 * 60));
        double arrived = e().time() - t0;
        EXPECT_GE(arrived, 29.99);
        EXPECT_LE(arrived, 30.05);
        int spawned = key("zombies") - 4;
        EXPECT_GE(spawned, 4);
        EXPECT_LE(spawned, 12);
        EXPECT_EQ(spawned, controller()->monstros);
        EXPECT_GT(e().scene()->objectCount(), before);
        // Each new enemy stands on one of the four edges, at the spawn height 2.
        auto all = enemies();
        ASSERT_EQ(static_cast<int>(all.size()), spawned + 4);
        for (size_t i = 4; i < all.size(); ++i) {
            dw::Vec3 p = all[i]->object()->position();
            bool onEdge = (p.z == -28.0f && p.x >= -8 && p.x <= 38) || (p.x == 50.0f && p.z >= -21 && p.z <= 57) ||
                          (p.z == 57.0f && p.x >= -13 && p.x <= 48) || (p.x == -13.0f && p.z >= -31 && p.z <= 57);
            EXPECT_TRUE(onEdge) << p.x << "," << p.z;
            EXPECT_EQ(p.y, 2.0f);
        }
        EXPECT_TRUE(shown("Music/Action"));
        EXPECT_FALSE(shown("Music/Intro"));
        EXPECT_FALSE(shown("HUD/meta2"));  // the first wave never raises it
    }
}

TEST_F(WaveMatch, LaterWavesFollowAtWaveNumberPlus59Seconds) {
    load("wave0", 1, 11);
    protectHouses();
    std::vector<double> at(7, 0.0);
    std::vector<int> brought(7, 0);
    int last = 0, zombiesBefore = 4;
    while (last < 6 && e().time() < 400) {
        zombiesBefore = key("zombies");
        frame();
        if (key("onda") != last) {
            last = key("onda");
            at[last] = e().time();
            brought[last] = key("zombies") - zombiesBefore;
        }
    }
    ASSERT_EQ(last, 6);
    double second = at[2] - at[1];
    bool nextFrame = second < 0.02;
    bool aboutAMinute = std::fabs(second - 60.0) < 0.2;
    EXPECT_TRUE(nextFrame || aboutAMinute) << second;
    for (int n = 2; n <= 5; ++n) {
        EXPECT_NEAR(at[n + 1] - at[n], n + 59.0, 0.05) << "wave " << n + 1;
        EXPECT_GE(brought[n], n + 3) << n;   // N - 1 + 4
        EXPECT_LE(brought[n], n + 14) << n;  // N - 1 + 15
    }
    // Wave 5 is a boss wave; wave 6 switches back.
    EXPECT_TRUE(shown("Music/Action"));
    EXPECT_FALSE(shown("Music/Boss"));
}

TEST_F(WaveMatch, BossMusicOnTheFifthWaveAndNewWaveNoticeWhileEnemiesRemain) {
    load("wave0", 1, 5);
    protectHouses();
    ASSERT_TRUE(stepUntil([&] { return key("onda") == 3; }, 200 * 60));
    EXPECT_TRUE(shown("HUD/meta2"));  // enemies of earlier waves are alive
    seconds(4.05);
    EXPECT_FALSE(shown("HUD/meta2"));
    ASSERT_TRUE(stepUntil([&] { return key("onda") == 5; }, 200 * 60));
    EXPECT_TRUE(shown("Music/Boss"));
    EXPECT_FALSE(shown("Music/Action"));
    EXPECT_FALSE(shown("Music/Intro"));
}

TEST_F(WaveMatch, KillAtWaveThreeAdds8ScoreAnd5XpAndTheBodyGoes5sLater) {
    load("wave0", 1, 3);
    protectHouses();
    d.store().setInt("xp", 40);
    ASSERT_TRUE(stepUntil([&] { return key("onda") == 3; }, 200 * 60));
    frames(2);  // the enemies' copies of the keys are now refreshed
    int score = key("score"), zombies = key("zombies");
    KitCharacter* victim = enemies().back();
    dw::ObjRef body(victim->object());
    kill(victim);
    EXPECT_EQ(key("score"), score + 8);
    EXPECT_EQ(key("xp"), 45);
    EXPECT_EQ(key("zombies"), zombies - 1);
    EXPECT_TRUE(victim->object()->findChild("explode")->activeInHierarchy());
    frame();
    EXPECT_EQ(label("HUD/scoretx"), std::to_string(score + 8));
    EXPECT_GE(key("highscore"), score + 8);
    EXPECT_EQ(key("CurrentScore"), score + 8);
    EXPECT_EQ(key("CurrentScore2"), 1);
    seconds(4.9);
    EXPECT_TRUE(body);
    seconds(0.2);
    EXPECT_FALSE(body);
}

TEST_F(WaveMatch, ClearedWaveGivesItsRewardOnceWithNoticesAndPrizes6sLater) {
    bool sawPrizes = false;
    for (uint64_t seed : {21u, 22u, 23u, 24u}) {
        SCOPED_TRACE(seed);
        load("wave0", 1, seed);
        protectHouses();
        d.store().setInt("star", 10);
        frame();
        // Clearing the opening enemies before any wave gives nothing: the reward is not armed.
        ASSERT_TRUE(killAllEnemies());
        frames(3);
        EXPECT_EQ(key("zombies"), 0);
        EXPECT_EQ(key("star"), 10);
        EXPECT_FALSE(shown("HUD/meta"));
        ASSERT_TRUE(stepUntil([&] { return key("onda") == 1; }, 31 * 60));
        frame();  // a second wave may follow in the next frame
        ASSERT_TRUE(killAllEnemies());
        ASSERT_TRUE(stepUntil([&] { return shown("HUD/meta"); }, 3));
        double cleared = e().time();
        EXPECT_EQ(key("star"), 15);
        EXPECT_TRUE(shown("HUD/presente"));
        EXPECT_TRUE(shown("Music/Intro"));
        EXPECT_FALSE(shown("Music/Action"));
        frame();
        EXPECT_EQ(label("HUD/tempo2tx"), "30");
        // (A second wave's own notice timer may hide it a little before 4 s.)
        seconds(3.0);
        EXPECT_TRUE(shown("HUD/meta"));
        EXPECT_FALSE(shown("HUD/coletar"));
        seconds(cleared + 4.1 - e().time());
        EXPECT_FALSE(shown("HUD/meta"));
        seconds(cleared + 5.05 - e().time());
        EXPECT_TRUE(shown("HUD/coletar"));
        EXPECT_EQ(prizes(), 0);
        seconds(cleared + 6.05 - e().time());
        EXPECT_EQ(prizes(), controller()->totalbonus);
        EXPECT_GE(controller()->totalbonus, 0);
        EXPECT_LE(controller()->totalbonus, 5);
        for (auto* p : e().scene()->findComponentsOf<premio>()) {
            dw::Vec3 at = p->object()->position();
            EXPECT_GE(at.x, 12);
            EXPECT_LE(at.x, 23);
            EXPECT_GE(at.z, 16);
            EXPECT_LE(at.z, 31);
            EXPECT_EQ(at.x, std::floor(at.x));  // whole-number positions
        }
        if (controller()->totalbonus > 0) {
            // Later enemies start at the height of the last prize placed.
            EXPECT_GE(controller()->y, 1.0f);
            EXPECT_LE(controller()->y, 10.0f);
            sawPrizes = true;
        }
        seconds(cleared + 9.05 - e().time());
        EXPECT_FALSE(shown("HUD/coletar"));
        EXPECT_EQ(key("star"), 15);  // once
        seconds(cleared + 30.1 - e().time());
        EXPECT_FALSE(shown("HUD/presente"));
        if (sawPrizes) break;
    }
    EXPECT_TRUE(sawPrizes);
}

TEST_F(WaveMatch, OneHealPerWaveRefusalNoticeAndNothingWithoutPotions) {
    load("wave0", 1, 9);
    protectHouses();
    auto* health = at("Heroes/Hero1")->getComponent<KitHealth>();
    frame();
    health->health = 100;
    cmd({{"cmd", "key"}, {"key", "h"}});
    frame();
    EXPECT_EQ(key("saude"), 0);
    EXPECT_TRUE(shown("HUD/avisopracurar"));
    EXPECT_TRUE(shown("Heroes/Hero1/Heal"));
    frame();  // the heal object's contact heals the hero by 200
    EXPECT_NEAR(health->health, 300.0f, 1.0f);
    EXPECT_TRUE(shown("Heroes/Hero1/cura"));
    // No potion left: neither the key nor the button does anything.
    cmd({{"cmd", "key"}, {"key", "h"}});
    frame();
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    EXPECT_FALSE(shown("HUD/avisonapode"));
    // A potion found in the same wave is refused by the button.
    d.store().setInt("saude", 2);
    frame();
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    EXPECT_TRUE(shown("HUD/avisonapode"));
    frame();
    EXPECT_EQ(key("saude"), 2);
    seconds(2.05);
    EXPECT_FALSE(shown("HUD/avisonapode"));
    EXPECT_TRUE(shown("HUD/avisopracurar"));
    seconds(2.0);
    EXPECT_FALSE(shown("HUD/avisopracurar"));  // hidden 4 s after the heal
    EXPECT_FALSE(shown("Heroes/Hero1/Heal"));
    // The first wave does not allow another; the second does.
    ASSERT_TRUE(stepUntil([&] { return key("onda") == 1; }, 31 * 60));
    cmd({{"cmd", "key"}, {"key", "h"}});
    frame();
    EXPECT_EQ(key("saude"), 2);
    ASSERT_TRUE(stepUntil([&] { return key("onda") == 2; }, 62 * 60));
    health->health = 50;
    cmd({{"cmd", "key"}, {"key", "h"}});
    frame();
    EXPECT_EQ(key("saude"), 1);
    frame();
    EXPECT_GT(health->health, 240.0f);
}

// A dead hero cannot drink: neither the key nor the button spends a potion or
// shows a notice; a battle lost before leaves the hero alive at the next start.
TEST_F(WaveMatch, ADeadHeroDrinksNoPotion) {
    d.store().setInt("encerra", 1);
    load("wave0", 1, 9);
    protectHouses();
    frame();
    EXPECT_EQ(key("encerra"), 0) << "the match starts with the hero alive";
    d.store().setInt("saude", 3);
    auto* health = at("Heroes/Hero1")->getComponent<KitHealth>();
    ASSERT_TRUE(health->takeDamage(1.0e12f));
    frame();
    EXPECT_EQ(key("encerra"), 1);
    cmd({{"cmd", "key"}, {"key", "h"}});
    frame();
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    frames(2);
    EXPECT_EQ(key("saude"), 3);
    EXPECT_FALSE(shown("HUD/avisopracurar"));
    EXPECT_FALSE(shown("HUD/avisonapode"));
    EXPECT_FALSE(shown("Heroes/Hero1/Heal"));
    EXPECT_LE(health->health, 0.0f);
}

// The heal counts from the stored potions: one picked up after the controller
// last read them (a prize in the same frame) is not lost to the heal.
TEST_F(WaveMatch, APotionPickedUpInTheFrameOfAHealIsKept) {
    load("wave0", 1, 9);
    protectHouses();
    frame();
    ASSERT_EQ(key("saude"), 1);
    d.store().setInt("saude", 2);  // a prize's contact, before the controller's step
    cmd({{"cmd", "key"}, {"key", "h"}});
    frame();
    EXPECT_EQ(key("saude"), 1) << "two potions, one drunk";
    EXPECT_TRUE(shown("Heroes/Hero1/Heal"));
    // And the button, with the stored count above the controller's copy.
    ASSERT_TRUE(stepUntil([&] { return key("onda") == 2; }, 95 * 60));
    d.store().setInt("saude", 0);
    frame();
    d.store().setInt("saude", 1);  // picked up before the press, after the last read
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    EXPECT_EQ(key("saude"), 0);
    EXPECT_TRUE(shown("HUD/avisopracurar"));
}

TEST_F(WaveMatch, ThreeHouseAlertsThenTheEndAndRankWithTheHandOff) {
    load("wave0", 2, 13);
    frame();
    destroyHouse("Houses/Casa2");
    EXPECT_FALSE(at("Houses/Casa2/torre")->activeSelf());
    EXPECT_TRUE(at("Houses/Casa2/explode")->activeSelf());
    EXPECT_EQ(key("score"), 0);  // a structure gives nothing
    seconds(1.0);
    destroyHouse("Houses/Casa1");
    ASSERT_TRUE(stepUntil([&] { return shown("HUD/alerta2"); }, 6 * 60));
    EXPECT_EQ(at("Houses/Casa2"), nullptr);
    EXPECT_NE(at("Houses/Casa1"), nullptr);
    EXPECT_FALSE(shown("HUD/alerta1"));
    ASSERT_TRUE(stepUntil([&] { return shown("HUD/alerta1"); }, 2 * 60));
    EXPECT_TRUE(shown("HUD/alerta2"));
    seconds(2.05);  // the first alert's routine hides the second one too
    EXPECT_FALSE(shown("HUD/alerta1"));
    EXPECT_FALSE(shown("HUD/alerta2"));
    EXPECT_FALSE(shown("HUD/final"));
    EXPECT_EQ(e().timeScale(), 1.0f);

    // Let the enemies score first, so the hand-off carries a real value.
    ASSERT_TRUE(stepUntil([&] { return key("onda") >= 1; }, 31 * 60));
    frames(2);
    KitCharacter* victim = enemies().front();
    int expected = victim->onda + 5;
    kill(victim);
    int score = key("score");
    EXPECT_EQ(score, expected);
    destroyHouse("Houses/Casa3");
    ASSERT_TRUE(stepUntil([&] { return at("Houses/Casa3") == nullptr; }, 6 * 60));
    EXPECT_FALSE(shown("HUD/final"));
    int left = static_cast<int>(enemies().size());
    int zombies = key("zombies"), onda = key("onda");
    ASSERT_GT(left, 0);
    frame();  // the end: every remaining enemy dies in this frame, counted as kills
    EXPECT_TRUE(shown("HUD/final"));
    EXPECT_TRUE(shown("HUD/alerta3"));
    EXPECT_EQ(e().timeScale(), 0.5f);
    EXPECT_EQ(key("morretodos"), 1);
    EXPECT_EQ(enemies().size(), 0u);
    EXPECT_EQ(key("zombies"), zombies - left);
    int final = key("score");
    EXPECT_EQ(final, score + left * (onda + 5));
    double endAt = e().time();
    frame();
    EXPECT_EQ(key("morretodos"), 1);  // taken and raised again in every frame
    // "rank" is requested 4 s of game time (8 s real) after the end screen.
    const dw::Scene* match = e().scene();
    std::string errorBefore = e().lastLoadError();
    int realFrames = 0;
    while (e().scene() == match && e().lastLoadError() == errorBefore && realFrames < 20 * 60) {
        frame();
        ++realFrames;
    }
    double waited = e().time() - endAt;
    EXPECT_NEAR(waited, 4.0, 0.03);
    EXPECT_NEAR(realFrames, 8 * 60 + 1, 3);
    if (e().scene() != match) {
        EXPECT_EQ(e().scene()->name(), "rank");
    } else {
        EXPECT_NE(e().lastLoadError().find("rank"), std::string::npos) << e().lastLoadError();
    }
    // Read before the board takes them at its start (next frame).
    EXPECT_EQ(key("CurrentScore"), final);
    EXPECT_EQ(key("CurrentScore2"), 2);
    EXPECT_EQ(e().timeScale(), 0.5f);
}

TEST_F(WaveMatch, ButtonsLeaveToTheMenuLoaderOrHandOffToRank) {
    load("wave0", 4, 1);
    frame();
    d.store().setInt("score", 77);
    frame();
    json a = cmd({{"cmd", "press"}, {"path", "HUD/ExitButton"}});
    EXPECT_EQ(key("CurrentScore"), 77);
    EXPECT_EQ(key("CurrentScore2"), 4);
    if (a["scene"] != "rank") EXPECT_NE(e().lastLoadError().find("rank"), std::string::npos);
    load("wave0", 4, 1);
    frame();
    d.store().setInt("score", 12);
    frame();
    a = cmd({{"cmd", "press"}, {"path", "HUD/QuitButton"}});
    EXPECT_EQ(key("CurrentScore"), 12);  // left as the last frame wrote it
    if (a["scene"] != "loadmenu") EXPECT_NE(e().lastLoadError().find("loadmenu"), std::string::npos);
}

TEST_F(WaveMatch, SupportHeroesOfTheTwoAreasInGameModeOne) {
    d.store().setInt("suportehero1", 4);
    d.store().setInt("suportehero2", 6);
    load("wave1", 1, 2);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(shown("Support/Area1/Support" + std::to_string(n)), n == 4) << n;
        EXPECT_EQ(shown("Support/Area2/Support" + std::to_string(n)), n == 6) << n;
    }
    EXPECT_FALSE(shown("Support/Area1/None"));
    EXPECT_EQ(at("Support/Area1/Support4")->tag, "suport");
    // They follow the player's hero.
    seconds(10);
    dw::Vec3 hero = at("Heroes/Hero1")->position();
    dw::Vec3 s = at("Support/Area1/Support4")->position();
    EXPECT_LT(dw::distance(hero, s), 12.0f);

    d.store().setInt("suportehero2", 0);
    load("wave1", 1, 2);
    EXPECT_TRUE(shown("Support/Area2/None"));
    load("wave0", 1, 2);
    EXPECT_EQ(at("Support"), nullptr);
}

// Every reference the controller uses is wired in both scenes, and the minimap
// and compass find the chosen hero.
TEST_F(WaveMatch, BothScenesWireEveryControllerReference) {
    for (const char* scene : {"wave0", "wave1"}) {
        SCOPED_TRACE(scene);
        load(scene, 5, 1);
        waves* w = controller();
        for (const auto& f : w->type().fields) EXPECT_FALSE(f.emptyReference(*w)) << f.name;
        EXPECT_TRUE(d.engine().log().take().empty());
        frames(2);  // "slot" is published by the hero after the controller's step
        dw::Vec3 cam = at("MiniMapCamera")->position();
        dw::Vec3 hero = at("Heroes/Hero5")->position();
        EXPECT_FLOAT_EQ(cam.y, 40.0f);
        EXPECT_NEAR(cam.x, hero.x, 0.01);
        EXPECT_NEAR(cam.z, hero.z, 0.01);
        EXPECT_EQ(label("HUD/CompassText"), "N");
        EXPECT_EQ(key("slot"), 2);  // the pistol is in the hand
        EXPECT_TRUE(shown("HUD/slotalerta3"));
        EXPECT_FALSE(shown("HUD/slotalerta1"));
    }
}

TEST_F(WaveMatch, TheReportCommandIsDeterministicForASeed) {
    d.store().setInt("hero", 1);
    d.store().setInt("suportehero1", 2);
    d.store().setInt("suportehero2", 3);
    json c{{"cmd", "wavematch"}, {"scene", "wave0"}, {"seed", 7}, {"autoplay", false}, {"print", false},
           {"max_seconds", 400}};
    auto fresh = [&] {
        for (const char* k : {"star", "xp", "highscore"}) d.store().setInt(k, 0);
    };
    fresh();
    json a = cmd(c);
    fresh();
    json b = cmd(c);
    EXPECT_EQ(a.dump(), b.dump());
    ASSERT_GE(a["waves"].size(), 2u);
    EXPECT_EQ(a["waves"][0]["wave"], 1);
    EXPECT_EQ(a["waves"][0]["houses"], 3);
    EXPECT_FALSE(a.contains("defaults"));
    // Unguarded houses fall: the match ends and hands off to "rank".
    EXPECT_EQ(a["outcome"], "scene loaded");
    EXPECT_EQ(a["loaded"], "rank");
    EXPECT_EQ(a["end"]["houses"], 0);
    EXPECT_EQ(a["end"]["timeScale"], 0.5);
    EXPECT_EQ(a["CurrentScore2"], 1);
    EXPECT_GT(a["CurrentScore"].get<int>(), 0);
    fresh();
    json other = cmd({{"cmd", "wavematch"}, {"scene", "wave0"}, {"seed", 8}, {"autoplay", false},
                      {"print", false}, {"max_seconds", 400}});
    EXPECT_NE(a["waves"].dump(), other["waves"].dump());
}

}  // namespace

namespace {

// A controller whose scene lacks its objects says which at match start and
// plays on without them (the houses then count as gone: the match ends).
TEST(WaveControllerData, ASceneWithoutTheObjectsTheRulesNeedFailsAtLoad) {
    dw::SettingsStore store;
    dw::Engine engine(store);
    std::string err;
    EXPECT_FALSE(engine.loadSceneFromText("bare", R"({"objects": [{"name": "Match", "components": [
        {"type": "waves"}]}]})", &err));
    EXPECT_NE(err.find("object 'Match': component 'waves': field '"), std::string::npos) << err;
    EXPECT_NE(err.find("is required"), std::string::npos) << err;
    EXPECT_EQ(engine.scene(), nullptr);
}

}  // namespace
