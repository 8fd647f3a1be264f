// The wave-defence match played headless on its real scene files, through the
// driver (the same code path as duskward-driver).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/heroes/premio.h"
#include "game/match/KitCharacter.h"
#include "game/match/KitHealth.h"
#include "game/match/waves.h"
#include "tests/support/played.h"

using dw::game::KitCharacter;
using dw::game::KitHealth;
using dw::game::premio;
using dw::game::waves;

namespace {

using json = nlohmann::json;

struct WaveMatch : dwtest::PlayedTest {
    void start(const std::string& scene = "wave0", int hero = 1, uint64_t seed = 7) {
        store().setInt("hero", hero);
        cmd({{"cmd", "seed"}, {"value", seed}});
        ASSERT_TRUE(load(scene));
        ASSERT_NE(controller(), nullptr);
    }
    waves* controller() { return engine().scene() ? engine().scene()->findComponentOf<waves>() : nullptr; }
    int key(const char* k) { return store().getInt(k); }
    std::vector<KitCharacter*> enemies() {
        std::vector<KitCharacter*> out;
        for (auto* c : engine().scene()->findComponentsOf<KitCharacter>())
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
            step();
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
    int prizes() { return static_cast<int>(engine().scene()->findComponentsOf<premio>().size()); }
};

TEST_F(WaveMatch, MatchStartResetsKeysAndShowsOnlyTheChosenHero) {
    store().setInt("score", 99);
    store().setInt("saude", 7);
    store().setInt("onda", 12);
    store().setInt("morretodos", 1);
    engine().setTimeScale(0.5f);
    start("wave0", 3);
    EXPECT_EQ(key("score"), 0);
    EXPECT_EQ(key("saude"), 1);
    EXPECT_EQ(key("onda"), 0);
    EXPECT_EQ(key("morretodos"), 0);
    EXPECT_EQ(key("zombies"), 4);
    EXPECT_EQ(engine().timeScale(), 1.0f);
    for (int n = 1; n <= 7; ++n) {
        std::string N = std::to_string(n);
        EXPECT_EQ(shown("Heroes/Hero" + N), n == 3) << n;
        EXPECT_EQ(shown("HUD/hero" + N + "u"), n == 3) << n;
        EXPECT_EQ(shown("HUD/hero" + N + "u1"), n == 3) << n;
    }
    step();
    EXPECT_EQ(text("HUD/nexttx"), "Next Wave in 30 seconds");
    EXPECT_EQ(text("HUD/saudetx"), "1");
    EXPECT_EQ(text("HUD/tempo2tx"), "");
    EXPECT_TRUE(shown("Music/Intro"));
    EXPECT_FALSE(shown("Music/Action"));
    EXPECT_TRUE(shown("Cameras/NovaCam"));
    run(6.05);
    EXPECT_TRUE(shown("Cameras/Match"));
    EXPECT_FALSE(shown("Cameras/NovaCam"));
    // The four enemies the start counts are on the field.
    EXPECT_EQ(static_cast<int>(enemies().size()), 4);
    EXPECT_EQ(text("HUD/zombiestx"), "4");
}

TEST_F(WaveMatch, FirstWaveComesAt30sWith4To12EnemiesOnTheEdges) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        start("wave0", 1, seed);
        size_t before = engine().scene()->objectCount();
        double t0 = engine().time();  // game time runs on across loads
        ASSERT_TRUE(runUntil([&] { return key("onda") == 1; }, 31 * 60));
        double arrived = engine().time() - t0;
        EXPECT_GE(arrived, 29.99);
        EXPECT_LE(arrived, 30.05);
        int spawned = key("zombies") - 4;
        EXPECT_GE(spawned, 4);
        EXPECT_LE(spawned, 12);
        EXPECT_EQ(spawned, controller()->monstros);
        EXPECT_GT(engine().scene()->objectCount(), before);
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
    start("wave0", 1, 11);
    protectHouses();
    std::vector<double> at(7, 0.0);
    std::vector<int> brought(7, 0);
    int last = 0, zombiesBefore = 4;
    while (last < 6 && engine().time() < 400) {
        zombiesBefore = key("zombies");
        step();
        if (key("onda") != last) {
            last = key("onda");
            at[last] = engine().time();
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
    start("wave0", 1, 5);
    protectHouses();
    ASSERT_TRUE(runUntil([&] { return key("onda") == 3; }, 200 * 60));
    EXPECT_TRUE(shown("HUD/meta2"));  // enemies of earlier waves are alive
    run(4.05);
    EXPECT_FALSE(shown("HUD/meta2"));
    ASSERT_TRUE(runUntil([&] { return key("onda") == 5; }, 200 * 60));
    EXPECT_TRUE(shown("Music/Boss"));
    EXPECT_FALSE(shown("Music/Action"));
    EXPECT_FALSE(shown("Music/Intro"));
}

TEST_F(WaveMatch, KillAtWaveThreeAdds8ScoreAnd5XpAndTheBodyGoes5sLater) {
    start("wave0", 1, 3);
    protectHouses();
    store().setInt("xp", 40);
    ASSERT_TRUE(runUntil([&] { return key("onda") == 3; }, 200 * 60));
    step(2);  // the enemies' copies of the keys are now refreshed
    int score = key("score"), zombies = key("zombies");
    KitCharacter* victim = enemies().back();
    dw::ObjRef body(victim->object());
    kill(victim);
    EXPECT_EQ(key("score"), score + 8);
    EXPECT_EQ(key("xp"), 45);
    EXPECT_EQ(key("zombies"), zombies - 1);
    EXPECT_TRUE(victim->object()->findChild("explode")->activeInHierarchy());
    step();
    EXPECT_EQ(text("HUD/scoretx"), std::to_string(score + 8));
    EXPECT_GE(key("highscore"), score + 8);
    EXPECT_EQ(key("CurrentScore"), score + 8);
    EXPECT_EQ(key("CurrentScore2"), 1);
    run(4.9);
    EXPECT_TRUE(body);
    run(0.2);
    EXPECT_FALSE(body);
}

TEST_F(WaveMatch, ClearedWaveGivesItsRewardOnceWithNoticesAndPrizes6sLater) {
    bool sawPrizes = false;
    for (uint64_t seed : {21u, 22u, 23u, 24u}) {
        SCOPED_TRACE(seed);
        start("wave0", 1, seed);
        protectHouses();
        store().setInt("star", 10);
        step();
        // Clearing the opening enemies before any wave gives nothing: the reward is not armed.
        ASSERT_TRUE(killAllEnemies());
        step(3);
        EXPECT_EQ(key("zombies"), 0);
        EXPECT_EQ(key("star"), 10);
        EXPECT_FALSE(shown("HUD/meta"));
        ASSERT_TRUE(runUntil([&] { return key("onda") == 1; }, 31 * 60));
        step();  // a second wave may follow in the next frame
        ASSERT_TRUE(killAllEnemies());
        ASSERT_TRUE(runUntil([&] { return shown("HUD/meta"); }, 3));
        double cleared = engine().time();
        EXPECT_EQ(key("star"), 15);
        EXPECT_TRUE(shown("HUD/presente"));
        EXPECT_TRUE(shown("Music/Intro"));
        EXPECT_FALSE(shown("Music/Action"));
        step();
        EXPECT_EQ(text("HUD/tempo2tx"), "30");
        // (A second wave's own notice timer may hide it a little before 4 s.)
        run(3.0);
        EXPECT_TRUE(shown("HUD/meta"));
        EXPECT_FALSE(shown("HUD/coletar"));
        run(cleared + 4.1 - engine().time());
        EXPECT_FALSE(shown("HUD/meta"));
        run(cleared + 5.05 - engine().time());
        EXPECT_TRUE(shown("HUD/coletar"));
        EXPECT_EQ(prizes(), 0);
        run(cleared + 6.05 - engine().time());
        EXPECT_EQ(prizes(), controller()->totalbonus);
        EXPECT_GE(controller()->totalbonus, 0);
        EXPECT_LE(controller()->totalbonus, 5);
        for (auto* p : engine().scene()->findComponentsOf<premio>()) {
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
        run(cleared + 9.05 - engine().time());
        EXPECT_FALSE(shown("HUD/coletar"));
        EXPECT_EQ(key("star"), 15);  // once
        run(cleared + 30.1 - engine().time());
        EXPECT_FALSE(shown("HUD/presente"));
        if (sawPrizes) break;
    }
    EXPECT_TRUE(sawPrizes);
}

TEST_F(WaveMatch, OneHealPerWaveRefusalNoticeAndNothingWithoutPotions) {
    start("wave0", 1, 9);
    protectHouses();
    auto* health = at("Heroes/Hero1")->getComponent<KitHealth>();
    step();
    health->health = 100;
    cmd({{"cmd", "key"}, {"key", "h"}});
    step();
    EXPECT_EQ(key("saude"), 0);
    EXPECT_TRUE(shown("HUD/avisopracurar"));
    EXPECT_TRUE(shown("Heroes/Hero1/Heal"));
    step();  // the heal object's contact heals the hero by 200
    EXPECT_NEAR(health->health, 300.0f, 1.0f);
    EXPECT_TRUE(shown("Heroes/Hero1/cura"));
    // No potion left: neither the key nor the button does anything.
    cmd({{"cmd", "key"}, {"key", "h"}});
    step();
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    EXPECT_FALSE(shown("HUD/avisonapode"));
    // A potion found in the same wave is refused by the button.
    store().setInt("saude", 2);
    step();
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    EXPECT_TRUE(shown("HUD/avisonapode"));
    step();
    EXPECT_EQ(key("saude"), 2);
    run(2.05);
    EXPECT_FALSE(shown("HUD/avisonapode"));
    EXPECT_TRUE(shown("HUD/avisopracurar"));
    run(2.0);
    EXPECT_FALSE(shown("HUD/avisopracurar"));  // hidden 4 s after the heal
    EXPECT_FALSE(shown("Heroes/Hero1/Heal"));
    // The first wave does not allow another; the second does.
    ASSERT_TRUE(runUntil([&] { return key("onda") == 1; }, 31 * 60));
    cmd({{"cmd", "key"}, {"key", "h"}});
    step();
    EXPECT_EQ(key("saude"), 2);
    ASSERT_TRUE(runUntil([&] { return key("onda") == 2; }, 62 * 60));
    health->health = 50;
    cmd({{"cmd", "key"}, {"key", "h"}});
    step();
    EXPECT_EQ(key("saude"), 1);
    step();
    EXPECT_GT(health->health, 240.0f);
}

// A dead hero cannot drink: neither the key nor the button spends a potion or
// shows a notice; a battle lost before leaves the hero alive at the next start.
TEST_F(WaveMatch, ADeadHeroDrinksNoPotion) {
    store().setInt("encerra", 1);
    start("wave0", 1, 9);
    protectHouses();
    step();
    EXPECT_EQ(key("encerra"), 0) << "the match starts with the hero alive";
    store().setInt("saude", 3);
    auto* health = at("Heroes/Hero1")->getComponent<KitHealth>();
    ASSERT_TRUE(health->takeDamage(1.0e12f));
    step();
    EXPECT_EQ(key("encerra"), 1);
    cmd({{"cmd", "key"}, {"key", "h"}});
    step();
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    step(2);
    EXPECT_EQ(key("saude"), 3);
    EXPECT_FALSE(shown("HUD/avisopracurar"));
    EXPECT_FALSE(shown("HUD/avisonapode"));
    EXPECT_FALSE(shown("Heroes/Hero1/Heal"));
    EXPECT_LE(health->health, 0.0f);
}

// The heal counts from the stored potions: one picked up after the controller
// last read them (a prize in the same frame) is not lost to the heal.
TEST_F(WaveMatch, APotionPickedUpInTheFrameOfAHealIsKept) {
    start("wave0", 1, 9);
    protectHouses();
    step();
    ASSERT_EQ(key("saude"), 1);
    store().setInt("saude", 2);  // a prize's contact, before the controller's step
    cmd({{"cmd", "key"}, {"key", "h"}});
    step();
    EXPECT_EQ(key("saude"), 1) << "two potions, one drunk";
    EXPECT_TRUE(shown("Heroes/Hero1/Heal"));
    // And the button, with the stored count above the controller's copy.
    ASSERT_TRUE(runUntil([&] { return key("onda") == 2; }, 95 * 60));
    store().setInt("saude", 0);
    step();
    store().setInt("saude", 1);  // picked up before the press, after the last read
    cmd({{"cmd", "call"}, {"path", "Match"}, {"method", "chamarCura"}});
    EXPECT_EQ(key("saude"), 0);
    EXPECT_TRUE(shown("HUD/avisopracurar"));
}

TEST_F(WaveMatch, ThreeHouseAlertsThenTheEndAndRankWithTheHandOff) {
    start("wave0", 2, 13);
    step();
    destroyHouse("Houses/Casa2");
    EXPECT_FALSE(at("Houses/Casa2/torre")->activeSelf());
    EXPECT_TRUE(at("Houses/Casa2/explode")->activeSelf());
    EXPECT_EQ(key("score"), 0);  // a structure gives nothing
    run(1.0);
    destroyHouse("Houses/Casa1");
    ASSERT_TRUE(runUntil([&] { return shown("HUD/alerta2"); }, 6 * 60));
    EXPECT_EQ(at("Houses/Casa2"), nullptr);
    EXPECT_NE(at("Houses/Casa1"), nullptr);
    EXPECT_FALSE(shown("HUD/alerta1"));
    ASSERT_TRUE(runUntil([&] { return shown("HUD/alerta1"); }, 2 * 60));
    EXPECT_TRUE(shown("HUD/alerta2"));
    run(2.05);  // the first alert's routine hides the second one too
    EXPECT_FALSE(shown("HUD/alerta1"));
    EXPECT_FALSE(shown("HUD/alerta2"));
    EXPECT_FALSE(shown("HUD/final"));
    EXPECT_EQ(engine().timeScale(), 1.0f);

    // Let the enemies score first, so the hand-off carries a real value.
    ASSERT_TRUE(runUntil([&] { return key("onda") >= 1; }, 31 * 60));
    step(2);
    KitCharacter* victim = enemies().front();
    int expected = victim->onda + 5;
    kill(victim);
    int score = key("score");
    EXPECT_EQ(score, expected);
    destroyHouse("Houses/Casa3");
    ASSERT_TRUE(runUntil([&] { return at("Houses/Casa3") == nullptr; }, 6 * 60));
    EXPECT_FALSE(shown("HUD/final"));
    int left = static_cast<int>(enemies().size());
    int zombies = key("zombies"), onda = key("onda");
    ASSERT_GT(left, 0);
    step();  // the end: every remaining enemy dies in this frame, counted as kills
    EXPECT_TRUE(shown("HUD/final"));
    EXPECT_TRUE(shown("HUD/alerta3"));
    EXPECT_EQ(engine().timeScale(), 0.5f);
    EXPECT_EQ(key("morretodos"), 1);
    EXPECT_EQ(enemies().size(), 0u);
    EXPECT_EQ(key("zombies"), zombies - left);
    int final = key("score");
    EXPECT_EQ(final, score + left * (onda + 5));
    double endAt = engine().time();
    step();
    EXPECT_EQ(key("morretodos"), 1);  // taken and raised again in every frame
    // "rank" is requested 4 s of game time (8 s real) after the end screen.
    const dw::Scene* match = engine().scene();
    std::string errorBefore = engine().lastLoadError();
    int realFrames = 0;
    while (engine().scene() == match && engine().lastLoadError() == errorBefore && realFrames < 20 * 60) {
        step();
        ++realFrames;
    }
    double waited = engine().time() - endAt;
    EXPECT_NEAR(waited, 4.0, 0.03);
    EXPECT_NEAR(realFrames, 8 * 60 + 1, 3);
    if (engine().scene() != match) {
        EXPECT_EQ(engine().scene()->name(), "rank");
    } else {
        EXPECT_NE(engine().lastLoadError().find("rank"), std::string::npos) << engine().lastLoadError();
    }
    // Read before the board takes them at its start (next frame).
    EXPECT_EQ(key("CurrentScore"), final);
    EXPECT_EQ(key("CurrentScore2"), 2);
    EXPECT_EQ(engine().timeScale(), 0.5f);
}

TEST_F(WaveMatch, ButtonsLeaveToTheMenuLoaderOrHandOffToRank) {
    start("wave0", 4, 1);
    step();
    store().setInt("score", 77);
    step();
    json a = cmd({{"cmd", "press"}, {"path", "HUD/ExitButton"}});
    EXPECT_EQ(key("CurrentScore"), 77);
    EXPECT_EQ(key("CurrentScore2"), 4);
    if (a["scene"] != "rank") {
        EXPECT_NE(engine().lastLoadError().find("rank"), std::string::npos);
    }
    start("wave0", 4, 1);
    step();
    store().setInt("score", 12);
    step();
    // "Back to menu" asks first: "Keep playing" stays, "Leave" goes.
    a = cmd({{"cmd", "press"}, {"path", "HUD/QuitButton"}});
    EXPECT_EQ(a["scene"], "wave0");
    EXPECT_TRUE(shown("HUD/QuitAsk"));
    cmd({{"cmd", "press"}, {"path", "HUD/QuitAsk/No"}});
    EXPECT_FALSE(shown("HUD/QuitAsk"));
    EXPECT_EQ(cmd({{"cmd", "state"}})["scene"], "wave0");
    cmd({{"cmd", "press"}, {"path", "HUD/QuitButton"}});
    a = cmd({{"cmd", "press"}, {"path", "HUD/QuitAsk/Yes"}});
    EXPECT_EQ(key("CurrentScore"), 12);  // left as the last frame wrote it
    if (a["scene"] != "loadmenu") {
        EXPECT_NE(engine().lastLoadError().find("loadmenu"), std::string::npos);
    }
}

TEST_F(WaveMatch, SupportHeroesOfTheTwoAreasInGameModeOne) {
    store().setInt("suportehero1", 4);
    store().setInt("suportehero2", 6);
    start("wave1", 1, 2);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(shown("Support/Area1/Support" + std::to_string(n)), n == 4) << n;
        EXPECT_EQ(shown("Support/Area2/Support" + std::to_string(n)), n == 6) << n;
    }
    EXPECT_FALSE(shown("Support/Area1/None"));
    EXPECT_EQ(at("Support/Area1/Support4")->tag, "suport");
    // They follow the player's hero.
    run(10);
    dw::Vec3 hero = at("Heroes/Hero1")->position();
    dw::Vec3 s = at("Support/Area1/Support4")->position();
    EXPECT_LT(dw::distance(hero, s), 12.0f);

    store().setInt("suportehero2", 0);
    start("wave1", 1, 2);
    EXPECT_TRUE(shown("Support/Area2/None"));
    start("wave0", 1, 2);
    EXPECT_EQ(at("Support"), nullptr);
}

// Every reference the controller uses is wired in both scenes, and the minimap
// and compass find the chosen hero.
TEST_F(WaveMatch, BothScenesWireEveryControllerReference) {
    for (const char* scene : {"wave0", "wave1"}) {
        SCOPED_TRACE(scene);
        store().setInt("ataque0", 1);
        start(scene, 5, 1);
        waves* w = controller();
        for (const auto& f : w->type().fields) EXPECT_FALSE(f.emptyReference(*w)) << f.name;
        EXPECT_TRUE(engine().log().take().empty());
        step(2);  // "slot" is published by the hero after the controller's step
        dw::Vec3 cam = at("MiniMapCamera")->position();
        dw::Vec3 hero = at("Heroes/Hero5")->position();
        EXPECT_FLOAT_EQ(cam.y, 40.0f);
        EXPECT_NEAR(cam.x, hero.x, 0.01);
        EXPECT_NEAR(cam.z, hero.z, 0.01);
        EXPECT_EQ(text("HUD/CompassText"), "N");
        EXPECT_EQ(key("slot"), 2);  // the chosen pistol is in the hand
        EXPECT_TRUE(shown("HUD/slotalerta3"));
        EXPECT_FALSE(shown("HUD/slotalerta1"));
    }
}

TEST_F(WaveMatch, TheReportCommandIsDeterministicForASeed) {
    store().setInt("hero", 1);
    store().setInt("suportehero1", 2);
    store().setInt("suportehero2", 3);
    json c{{"cmd", "wavematch"}, {"scene", "wave0"}, {"seed", 7}, {"autoplay", false}, {"print", false},
           {"max_seconds", 400}};
    auto fresh = [&] {
        for (const char* k : {"star", "xp", "highscore"}) store().setInt(k, 0);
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
