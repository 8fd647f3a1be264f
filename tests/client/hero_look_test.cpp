// Every figure of a hero, in every real scene that shows one (the menus, the
// wave matches with their support heroes, the battle), is drawn in the
// roster's colours and looks like the hero's portrait: one hero, one look;
// and the skinned figure drawn for it wears those colours, part by part.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/combat_events.h"
#include "client/figure_source.h"
#include "client/portraits.h"
#include "client/scene_look.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "kit/mannequin.h"

namespace dw::client {
namespace {

// The roster: each hero's name and shirt colour.
struct RosterHero {
    const char* name;
    Color shirt;
};
const RosterHero kRoster[8] = {
    {"", {}},
    {"Ranger", {0.3f, 0.45f, 0.25f, 1}},  {"Jimmy", {0.2f, 0.35f, 0.65f, 1}},
    {"Khatani", {0.55f, 0.25f, 0.2f, 1}}, {"Metalbird", {0.5f, 0.52f, 0.58f, 1}},
    {"Vulture", {0.15f, 0.15f, 0.18f, 1}}, {"Spider", {0.35f, 0.12f, 0.4f, 1}},
    {"Shynna", {0.85f, 0.85f, 0.9f, 1}},
};

bool near(Color a, Color b) {
    return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f && std::fabs(a.b - b.b) < 0.01f;
}

struct HeroLooks : ::testing::Test {
    SettingsStore store;
    Engine engine{store};

    // Which hero a character stands for: a figure by its seed, a match
    // character by its roster name, else the player's character is the chosen hero.
    int heroOf(const SceneObject& o, const CharacterView& v) const {
        if (auto* m = o.getComponent<kit::Mannequin>()) return m->seed >= 1 && m->seed <= 7 ? m->seed : 0;
        for (int n = 1; n <= 7; ++n)
            if (v.name == kRoster[n].name) return n;
        return v.player ? store.getInt("hero") : 0;
    }
};

TEST_F(HeroLooks, EveryFigureOfAHeroHasTheRostersLookInEveryScene) {
    std::array<FigureLook, 8> portrait;
    for (int n = 1; n <= 7; ++n) {
        HeroFigure f;
        ASSERT_TRUE(heroFigure(engine, n, f)) << n;
        portrait[static_cast<size_t>(n)] = f.look;
        EXPECT_TRUE(near(f.look.shirt, kRoster[n].shirt)) << kRoster[n].name << "'s portrait";
    }
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::directory_iterator(engine.contentDir() / "scenes"))
        scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    std::map<std::string, int> met, skinnedMet;  // figures of heroes checked, by scene
    std::vector<SeenCharacter> seen;
    SkinnedFigures skinned;
    std::string loadError;
    ASSERT_TRUE(skinned.load(engine.contentDir(), &loadError)) << loadError;
    for (const std::string& scene : scenes)
        for (int n = 1; n <= 7; ++n) {
            SCOPED_TRACE(scene + ", hero " + std::to_string(n));
            store.setInt("tutorial", 1);
            store.setInt("hero", n);
            store.setInt("suportehero0", n);
            store.setInt("suportehero1", n % 7 + 1);
            store.setInt("suportehero2", (n + 1) % 7 + 1);
            std::string err;
            ASSERT_TRUE(engine.loadSceneNow(scene, &err)) << err;
            for (int i = 0; i < 10; ++i) engine.step(1.0f / 60);
            if (!engine.scene() || engine.scene()->name() != scene) continue;  // it moved on by itself
            gatherCharacters(*engine.scene(), seen);
            // What the renderer draws of them: the skinned figures.
            SceneLook look;
            look.skinned = &skinned;
            look.begin(1.0);
            for (const SeenCharacter& s : seen) look.addCharacter(*s.object, s.view);
            DrawList parts;
            look.build({}, parts);
            for (const SkinnedDraw& d : skinned.draws()) {
                const SeenCharacter* s = nullptr;
                for (const SeenCharacter& c : seen)
                    if (c.object == d.who) s = &c;
                ASSERT_NE(s, nullptr);
                const int hero = heroOf(*s->object, s->view);
                if (hero == 0) continue;
                const FigureLook& want = portrait[static_cast<size_t>(hero)];
                const std::string who = s->object->name + " drawn skinned as " + kRoster[hero].name;
                const SkinnedAsset& asset = skinned.assets()[static_cast<size_t>(d.asset)];
                int shirts = 0;
                for (size_t m = 0; m < asset.meshes.size(); ++m) {
                    std::string part = asset.meshes[m].name;
                    if (part.ends_with("_far")) part.resize(part.size() - 4);
                    if (part.ends_with("_tiny")) part.resize(part.size() - 5);
                    const Color got = d.colors[m];
                    const Color* should = part == "shirt"      ? &kRoster[hero].shirt
                                          : part == "sleeves"  ? &want.sleeves
                                          : part == "trousers" ? &want.trousers
                                          : part == "belt"     ? &want.belt
                                          : part == "body"     ? &want.skin
                                          : part.starts_with("hair") ? &want.hair
                                                               : nullptr;
                    if (should) {
                        EXPECT_TRUE(near(got, *should)) << who << ", " << part;
                    }
                    shirts += part == "shirt";
                }
                EXPECT_GT(shirts, 0) << who;
                ++skinnedMet[scene];
            }
            for (const SeenCharacter& s : seen) {
                const int hero = heroOf(*s.object, s.view);
                if (hero == 0) continue;
                SourceSet src;
                gatherSources(*s.object, src);
                const FigureLook look = lookFromMeshes(src.meshes, s.view.height, figureSeed(s.view.name, src));
                const FigureLook& want = portrait[static_cast<size_t>(hero)];
                const std::string who = s.object->name + " as " + kRoster[hero].name;
                EXPECT_TRUE(near(look.shirt, kRoster[hero].shirt)) << who;
                EXPECT_TRUE(near(look.sleeves, want.sleeves)) << who;
                EXPECT_TRUE(near(look.trousers, want.trousers)) << who;
                EXPECT_TRUE(near(look.belt, want.belt)) << who;
                EXPECT_TRUE(near(look.skin, want.skin)) << who;
                EXPECT_TRUE(near(look.hair, want.hair)) << who;
                EXPECT_EQ(look.hairStyle, want.hairStyle) << who;
                ++met[scene];
            }
        }
    // The scenes where heroes fight show the chosen one (and the wave match with support its team).
    EXPECT_GE(met["wave0"], 7);
    EXPECT_GE(met["wave1"], 21);
    EXPECT_GE(met["gameplay"], 7);
    EXPECT_GE(met["menu"], 7);
    for (const char* scene : {"wave0", "wave1", "gameplay", "menu"}) EXPECT_EQ(skinnedMet[scene], met[scene]) << scene;
}

}  // namespace
}  // namespace dw::client
