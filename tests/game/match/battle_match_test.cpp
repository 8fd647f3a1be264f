// The battle match on its real scene files, played headless through the driver:
// set-up and drop, the alive count, the victory rule, the best-time record, the
// placement after the player's death, the exits, and whole autoplay matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "engine/core/ui.h"
#include "game/match/KitCharacter.h"
#include "game/match/KitHealth.h"
#include "game/match/KitNameLabel.h"
#include "game/match/gerenciarpartida.h"
#include "game/match/inimigoescolhido.h"
#include "game/match/zombieEscolhido.h"
#include "game/state/format.h"
#include "kit/actor.h"
#include "tests/support/played.h"

using dw::game::KitCharacter;
using dw::game::KitNameLabel;
using dw::game::gerenciarpartida;
using dw::game::inimigoescolhido;
using dw::game::zombieEscolhido;

namespace {

using json = nlohmann::json;

struct Battle : dwtest::Played {
    gerenciarpartida* gp = nullptr;

    // Loads a match scene with the given "modo" and hero; `frames` are stepped after it.
    Battle(const std::string& scene, int modo, int hero = 1, int frames = 0, uint64_t seed = 11) {
        store().setInt("modo", modo);
        store().setInt("hero", hero);
        engine().random().setSeed(seed);
        std::string err;
        if (!engine().loadSceneNow(scene, &err)) ADD_FAILURE() << err;
        gp = engine().scene() ? engine().scene()->findComponentOf<gerenciarpartida>() : nullptr;
        if (!gp) ADD_FAILURE() << scene << " has no active gerenciarpartida";
        step(frames);
    }
    dw::Scene& scene() { return *engine().scene(); }
    // The copies the manager dropped (every kit character not in the hero group).
    std::vector<KitCharacter*> opponents() {
        std::vector<KitCharacter*> out;
        dw::SceneObject* group = gp->heroeslocal.get();
        for (auto* c : scene().findComponentsOf<KitCharacter>(true))
            if (!c->object()->isTemplate() && !(group && c->object()->isDescendantOf(group))) out.push_back(c);
        return out;
    }
    KitCharacter* hero(int n) {
        dw::SceneObject* o = scene().findPath("Heroes/hero" + std::to_string(n));
        return o ? o->getComponent<KitCharacter>() : nullptr;
    }
    // Leaves the player alone on the map, so only the test moves the count.
    void benchOpponents() {
        for (auto* c : opponents()) c->object()->setActive(false);
    }
    using Played::text;
    std::string text(const dw::Ref<dw::Text>& t) { return t ? t->text : "<none>"; }
};

bool active(const dw::ObjRef& o) { return o && o->activeSelf(); }

// ------------------------------------------------------------------ set-up

struct DropCase {
    const char* scene;
    int modo;
    float yMin, yMax;
    const char* namePrefix;
    bool oneSide;  // every opponent on side 1000
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.scene << " with modo " << c.modo; }

class BattleDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(BattleDrop, FifteenOpponentsInsideTheAreaAtTheirHeightThenSixteenAlive) {
    const DropCase& c = GetParam();
    Battle b(c.scene, c.modo, 3);
    b.engine().setTimeScale(0.6f);  // what a decided match leaves behind
    // Creation: keys reset, time scale 1, the hero's drop point chosen.
    std::string err;
    ASSERT_TRUE(b.engine().loadSceneNow(c.scene, &err)) << err;
    b.gp = b.scene().findComponentOf<gerenciarpartida>();
    EXPECT_EQ(b.store().getInt("totalalive"), 15);
    EXPECT_EQ(b.store().getInt("encerra"), 0);
    EXPECT_FLOAT_EQ(b.engine().timeScale(), 1.0f);

    b.step();  // start: the drop
    auto opp = b.opponents();
    ASSERT_EQ(opp.size(), 15u);
    for (auto* o : opp) {
        dw::Vec3 p = o->object()->position();
        EXPECT_GE(p.x, -43.0f);
        EXPECT_LE(p.x, 83.0f);
        EXPECT_GE(p.z, -70.0f);
        EXPECT_LE(p.z, 25.0f);
        EXPECT_GE(p.y, c.yMin) << o->object()->name;
        EXPECT_LE(p.y, c.yMax) << o->object()->name;
        EXPECT_EQ(o->modojogo, 0);
    }
    dw::Vec3 h = b.gp->heroeslocal->localPosition();
    EXPECT_FLOAT_EQ(h.y, 15.0f);
    EXPECT_TRUE(h.x >= -43.0f && h.x <= 83.0f && h.z >= -70.0f && h.z <= 25.0f);
    EXPECT_EQ(b.gp->podeanalisar, 1);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(b.hero(n)->object()->activeSelf(), n == 3) << "hero" << n;
        EXPECT_EQ(b.scene().findPath("MiniMaps/hero" + std::to_string(n) + "u")->activeSelf(), n == 3);
        EXPECT_EQ(b.scene().findPath("Canvas/Portraits/hero" + std::to_string(n) + "u1")->activeSelf(), n == 3);
    }

    // The batch adds exactly one, 0.2 s after its start (the frame after the drop).
    double started = b.engine().time();
    while (b.engine().time() - started < 0.19) {
        b.step();
        ASSERT_EQ(b.store().getInt("totalalive"), 15) << "at " << b.engine().time() - started;
    }
    b.run(0.05f);
    EXPECT_EQ(b.store().getInt("totalalive"), 16);
    b.step();
    EXPECT_EQ(b.text(b.gp->totaltx), "16");

    // Each copy shows one body, and with it its mask, in its own look; names and sides by mode.
    for (auto* o : opp) {
        auto* ze = o->object()->getComponent<zombieEscolhido>();
        ASSERT_NE(ze, nullptr);
        int shown = 0;
        for (auto& z : ze->zombie) shown += z->activeSelf() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        if (auto* ie = o->object()->getComponent<inimigoescolhido>(); ie && !ie->inimigo.empty()) {
            int bodies = 0;
            for (size_t i = 0; i < ie->inimigo.size(); ++i) {
                bodies += ie->inimigo[i]->activeSelf() ? 1 : 0;
                EXPECT_EQ(ie->mascaras[i]->activeSelf(), static_cast<int>(i) == ie->escolha);
            }
            EXPECT_EQ(bodies, 1);
        }
        std::string name = o->object()->getComponent<KitNameLabel>()->displayName;
        EXPECT_EQ(name.rfind(c.namePrefix, 0), 0u) << name;
        int side = o->object()->getComponent<dw::kit::Actor>()->side;
        if (c.oneSide) {
            EXPECT_EQ(side, 1000);
        } else {
            EXPECT_TRUE(side >= 0 && side <= 98) << side;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BattleDrop,
    ::testing::Values(DropCase{"gameplay", 0, 10.0f, 25.0f, "User", false},
                      // gameplay's tipo1 is 0: a high drop for modo 1 as well
                      DropCase{"gameplay", 1, 10.0f, 25.0f, "Zombie", false},
                      // gameplayzombie's tipo1 is 1: a low drop for modo 1 only
                      DropCase{"gameplayzombie", 1, 5.0f, 5.0f, "Zombie", true},
                      DropCase{"gameplayzombie", 0, 10.0f, 25.0f, "User", true},
                      // any other modo keeps the height of the field (0) and the scene's names
                      DropCase{"gameplay", 2, 0.0f, 0.0f, "", false}),
    [](const auto& info) { return std::string(info.param.scene) + "_modo" + std::to_string(info.param.modo); });

TEST(BattleScenes, HoldEnoughOpponentTemplatesEachWithItsOwnLook) {
    for (const char* scene : {"gameplay", "gameplayzombie"}) {
        Battle b(scene, 0);
        ASSERT_GE(b.gp->inimigos.size(), 42u) << scene;
        std::vector<std::string> looks;
        for (auto& t : b.gp->inimigos) {
            ASSERT_TRUE(t) << scene;
            auto* kc = t.get()->getComponent<KitCharacter>();
            ASSERT_NE(kc, nullptr) << t.name;
            EXPECT_EQ(kc->modojogo, 0);
            auto* ze = t.get()->getComponent<zombieEscolhido>();
            ASSERT_NE(ze, nullptr) << t.name;  // every copy counts itself in
            EXPECT_GE(ze->quantd, 2);
            EXPECT_LE(ze->quantd, static_cast<int>(ze->zombie.size()));
            auto* ie = t.get()->getComponent<inimigoescolhido>();
            ASSERT_NE(ie, nullptr) << t.name;
            EXPECT_GE(ie->mascaras.size(), static_cast<size_t>(ie->quantd)) << t.name;
            std::string look;
            for (auto* m : t.get()->getComponentsInChildren<dw::MeshRenderer>(true))
                look += std::to_string(m->color.r) + std::to_string(m->color.g) + std::to_string(m->color.b);
            looks.push_back(look);
        }
        std::sort(looks.begin(), looks.end());
        EXPECT_EQ(std::unique(looks.begin(), looks.end()), looks.end()) << scene << ": two templates look alike";
        auto walls = b.scene().findAllWithTag("ZoneWall");
        EXPECT_EQ(walls.size(), 1u);
    }
}

// ----------------------------------------------------------------- victory

TEST(BattleVictory, NeedsAFrameThatReadsExactlyOne) {
    Battle b("gameplay", 0, 1, 30);
    b.benchOpponents();
    // Two deaths between two reads: 2, then 0. No victory, and the timer keeps running.
    b.store().setInt("totalalive", 2);
    b.step();
    b.store().setInt("totalalive", 0);
    b.step(30);
    EXPECT_EQ(b.gp->pode2, 0);
    EXPECT_FALSE(active(b.gp->telavenceu));
    EXPECT_FLOAT_EQ(b.engine().timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(b.store().getFloat("high"), 0.0f);

    // A frame that reads 1: the victory, once; the timer stops.
    b.store().setInt("totalalive", 1);
    b.step();
    EXPECT_EQ(b.gp->pode2, 1);
    EXPECT_EQ(b.gp->colocacao, 1);
    EXPECT_TRUE(active(b.gp->telavenceu));
    EXPECT_FLOAT_EQ(b.engine().timeScale(), 0.6f);
    float t = b.gp->tempo;
    EXPECT_GT(t, 0.0f);
    EXPECT_FLOAT_EQ(b.store().getFloat("high"), t);  // the first victory sets the record
    double decided = b.engine().time();
    b.step(10);
    EXPECT_FLOAT_EQ(b.gp->tempo, t);

    // 4 s of game time later: the menu loader, still at 0.6.
    b.run(static_cast<float>(decided + 3.9 - b.engine().time()));
    EXPECT_EQ(b.scene().name(), "gameplay");
    b.run(0.2f);
    EXPECT_EQ(b.scene().name(), "loadmenu");
    EXPECT_FLOAT_EQ(b.engine().timeScale(), 0.6f);
}

TEST(BattleVictory, RecordIsReplacedOnlyByAFasterTime) {
    // Offsets from the victory time: earlier record stays, equal stays, slower is replaced.
    struct Case { float offset; bool replaced; };
    for (Case c : {Case{-0.5f, false}, Case{0.0f, false}, Case{+0.5f, true}}) {
        Battle b("gameplay", 0, 1, 20);
        b.benchOpponents();
        // The record is read while the timer runs: set it, let one more frame read it.
        float next = b.gp->tempo + b.engine().deltaTime();
        float record = next + c.offset;
        b.store().setFloat("high", record);
        b.step();
        ASSERT_FLOAT_EQ(b.gp->tempo, next);
        EXPECT_EQ(b.text(b.gp->hightx), dw::format::hashes(record, "####"));
        b.store().setInt("totalalive", 1);
        b.step();
        ASSERT_EQ(b.gp->pode2, 1);
        EXPECT_FLOAT_EQ(b.store().getFloat("high"), c.replaced ? next : record) << "offset " << c.offset;
    }
}

// --------------------------------------------------------- player's death

TEST(BattlePlayerDeath, ShowsThePlacementReadInTheLastFrameBeforeIt) {
    // The count before the death; at 2 the death itself brings it to 1, which is no victory.
    for (int before : {5, 2}) {
        Battle b("gameplay", 0, 2, 30);
        b.benchOpponents();
        b.store().setInt("totalalive", before);
        b.step();
        EXPECT_EQ(b.text(b.gp->totaltx), std::to_string(before));
        KitCharacter* hero = b.hero(2);
        ASSERT_TRUE(hero && hero->alive);
        hero->health()->takeDamage(1.0e6f);
        EXPECT_EQ(b.store().getInt("totalalive"), before - 1);
        EXPECT_EQ(b.store().getInt("encerra"), 1);
        b.step();
        EXPECT_EQ(b.text(b.gp->ranktx), "#" + std::to_string(before));
        EXPECT_TRUE(active(b.gp->telafinal));
        EXPECT_EQ(b.gp->pode, 1);
        EXPECT_FLOAT_EQ(b.engine().timeScale(), 0.6f);
        EXPECT_EQ(b.gp->pode2, 0) << "a lost match shows no victory";
        EXPECT_FALSE(active(b.gp->telavenceu));
        EXPECT_FLOAT_EQ(b.store().getFloat("high"), 0.0f);
        // The player's time stops with the player.
        const float out = b.gp->tempo;
        b.step(20);
        EXPECT_EQ(b.text(b.gp->ranktx), "#" + std::to_string(before));
        EXPECT_FLOAT_EQ(b.gp->tempo, out);
        b.run(4.05f);
        EXPECT_EQ(b.scene().name(), "loadmenu");
    }
}

TEST(BattlePlayerDeath, AfterAVictoryTheEndScreenShowsOne) {
    Battle b("gameplay", 0, 1, 30);
    b.benchOpponents();
    b.store().setInt("totalalive", 1);
    b.step();
    ASSERT_EQ(b.gp->pode2, 1);
    b.hero(1)->health()->takeDamage(1.0e6f);
    b.step();
    EXPECT_TRUE(active(b.gp->telavenceu));
    EXPECT_TRUE(active(b.gp->telafinal));
    EXPECT_EQ(b.text(b.gp->ranktx), "#1");
}

// Fighters of one side never fight each other: once only the player's allies
// stand, the match is won (it would never end otherwise), with the player first.
TEST(BattleVictory, OnlyThePlayersAlliesLeftIsAVictory) {
    Battle b("gameplay", 0, 1, 30);
    KitCharacter* hero = b.hero(1);
    ASSERT_TRUE(hero && hero->alive);
    hero->health()->maxHealth = hero->health()->health = 1.0e9f;
    auto foes = b.opponents();
    ASSERT_GE(foes.size(), 2u);
    KitCharacter* last = nullptr;
    for (auto* c : foes)
        if (c->alive) {
            if (!last) { last = c; continue; }
            c->object()->getComponent<dw::kit::Actor>()->side = hero->side();
        }
    ASSERT_NE(last, nullptr);
    last->object()->getComponent<dw::kit::Actor>()->side = hero->side() + 1;
    b.step(5);
    EXPECT_EQ(b.gp->pode2, 0) << "a foe still stands";
    EXPECT_GT(b.store().getInt("totalalive"), 2);
    last->health()->takeDamage(1.0e9f);
    b.step(2);
    EXPECT_EQ(b.gp->pode2, 1);
    EXPECT_TRUE(active(b.gp->telavenceu));
    EXPECT_EQ(b.gp->colocacao, 1);
    EXPECT_FLOAT_EQ(b.engine().timeScale(), 0.6f);
    EXPECT_GT(b.store().getInt("totalalive"), 1) << "the allies still stand";
    hero->health()->takeDamage(2.0e9f);  // out after the win: placed first
    b.step();
    EXPECT_EQ(b.text(b.gp->ranktx), "#1");
    b.run(4.05f);
    EXPECT_EQ(b.scene().name(), "loadmenu");
}

// ------------------------------------------------------------ alive count

TEST(BattleAliveCount, ALateCopyAddsOneToTheStoredCount) {
    Battle b("gameplay", 0, 1, 30);
    ASSERT_EQ(b.store().getInt("totalalive"), 16);
    b.benchOpponents();
    const dw::SceneObject* tpl = b.gp->inimigos[5].get();
    b.scene().instantiate(*tpl, {0, 5, 0}, dw::Quat::identity());
    b.run(0.25f);
    EXPECT_EQ(b.store().getInt("totalalive"), 17);
}

TEST(BattleAliveCount, ACopyRemovedWithinItsFirstFifthOfASecondNeverCounts) {
    Battle b("gameplay", 0, 1, 30);
    b.benchOpponents();
    dw::SceneObject* o = b.scene().instantiate(*b.gp->inimigos[0].get(), {0, 5, 0}, dw::Quat::identity());
    b.step(2);
    b.scene().destroy(o);
    b.run(0.3f);
    EXPECT_EQ(b.store().getInt("totalalive"), 16);
}

// ------------------------------------------------------------------ HUD/exit

TEST(BattleHud, SlotIndicatorsAndTimerFollowTheStore) {
    Battle b("gameplay", 0, 1, 2);
    for (int slot : {0, 1, 2, 3, 7}) {
        // The hero's weapon icon rewrites "slot" later in each frame; the manager,
        // first in the scene, reads what stood between the frames.
        b.store().setInt("slot", slot);
        b.step();
        EXPECT_EQ(active(b.gp->slotalerta1), slot == 0);
        EXPECT_EQ(active(b.gp->slotalerta2), slot == 1);
        EXPECT_EQ(active(b.gp->slotalerta3), slot == 2);
        EXPECT_EQ(active(b.gp->slotalerta4), slot == 3);
    }
    b.benchOpponents();
    b.gp->tempo = 0;
    b.run(0.3f);
    EXPECT_EQ(b.text(b.gp->tmpotx), "");  // rounds to 0: no digits
    b.run(2.3f);
    EXPECT_EQ(b.text(b.gp->tmpotx), "3");
}

TEST(BattleExit, QuitGoesToTheMenuWithTheCursorFree) {
    Battle b("gameplay", 0, 1, 5);
    b.engine().input().cursorLocked = true;
    b.engine().input().cursorVisible = false;
    json a = b.d.handle({{"cmd", "press"}, {"path", "Canvas/Quit"}});
    ASSERT_TRUE(a.value("ok", false)) << a.dump();
    EXPECT_EQ(a.value("scene", ""), "menu");
    EXPECT_FALSE(b.engine().input().cursorLocked);
    EXPECT_TRUE(b.engine().input().cursorVisible);
}

TEST(BattleFlight, ResetsTheBattleKeysWhenItStarts) {
    dw::Driver d;
    d.store().setInt("encerra", 1);
    d.store().setInt("totalalive", 3);
    d.store().setInt("modo", 0);
    ASSERT_TRUE(d.handle({{"cmd", "load"}, {"scene", "voo"}}).value("ok", false));
    d.stepFrame(1.0f / 60.0f);
    EXPECT_EQ(d.store().getInt("encerra"), 0);
    EXPECT_EQ(d.store().getInt("totalalive"), 18);
}

// ------------------------------------------------------- whole autoplay match

json playBattle(int modo, uint64_t seed) {
    dw::Driver d;
    return d.handle({{"cmd", "battlematch"}, {"modo", modo}, {"seed", seed}, {"print", false}});
}

TEST(BattleAutoplay, RunsFromTheFlightToTheMenuLoaderDeterministically) {
    for (int modo : {0, 1}) {
        json a = playBattle(modo, 7);
        ASSERT_TRUE(a.value("ok", false)) << a.dump();
        EXPECT_EQ(a["outcome"], "scene loaded") << a.dump();
        EXPECT_EQ(a["flight"]["next"], modo == 0 ? "gameplay" : "gameplayzombie");
        EXPECT_EQ(a["loaded"], "loadmenu");
        EXPECT_NEAR(a["result"]["secondsToLoad"].get<double>(), 4.0, 0.05);
        EXPECT_FLOAT_EQ(a["timeScale"].get<float>(), 0.6f);
        // The count starts at 15, gains the batch's one, and only falls after that.
        const json& alive = a["alive"];
        ASSERT_GE(alive.size(), 2u);
        EXPECT_EQ(alive[0][1], 15);
        EXPECT_EQ(alive[1][1], 16);
        for (size_t i = 2; i < alive.size(); ++i) EXPECT_LT(alive[i][1], alive[i - 1][1]);
        if (a["result"]["event"] == "victory") {
            EXPECT_EQ(alive.back()[1], 1);
            EXPECT_EQ(a["result"]["placement"], 1);
            EXPECT_FLOAT_EQ(a["high"].get<float>(), a["result"]["survived"].get<float>());
        }
        EXPECT_EQ(playBattle(modo, 7), a) << "same seed, same match";
    }
}

}  // namespace
