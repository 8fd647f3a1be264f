// The front end's hero figures, played headless on the real menu and loading
// scenes, are drawn as articulated figures: each figure the scene shows is
// met as a character and replaced by a figure (its primitives hidden in
// drawing), in the colours the look chooser sets, holding the weapon the team
// screen shows; figures the scene hides are not drawn at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/combat_events.h"
#include "client/figure_source.h"
#include "client/scene_look.h"
#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "engine/core/ui.h"
#include "kit/mannequin.h"

namespace dw::client {
namespace {

struct FrontEnd : ::testing::Test {
    SettingsStore store;
    Engine engine{store};
    SceneLook look;
    double time = 0;

    void SetUp() override {
        store.setString("nomeuser", "ANA");
        store.setInt("tutorial", 1);
        store.setInt("hero", 2);
        for (int h : {1, 2, 4}) store.setInt("block" + std::to_string(h), 2);
        const int team[3] = {2, 4, 1}, weapon[3] = {2, 1, 0};
        for (int a = 0; a < 3; ++a) {
            store.setInt("suportehero" + std::to_string(a), team[a]);
            store.setInt("ataque" + std::to_string(a), weapon[a]);
        }
        store.setInt("escolha1", 3);
        store.setInt("escolha2", 5);
    }
    void load(const char* scene) {
        std::string err;
        ASSERT_TRUE(engine.loadSceneNow(scene, &err)) << err;
        engine.setScreenSize(1280, 720);
        step(5);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.step(1.0f / 60);
    }
    SceneObject& at(const std::string& path) {
        SceneObject* o = engine.scene()->findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void click(const std::string& path) {
        Button* b = at(path).getComponent<Button>();
        ASSERT_TRUE(b && b->click()) << path;
        step(2);
    }

    // What the renderer's walk tells the look of a frame: the characters the scene shows.
    std::vector<SeenCharacter> seen;
    void frame() {
        time += 1.0 / 60;
        look.begin(time);
        gatherCharacters(*engine.scene(), seen);
        for (const SeenCharacter& s : seen) look.addCharacter(*s.object, s.view);
        DrawList parts;
        look.build({}, parts);
    }
    // The shown figures: every mannequin whose object is shown.
    std::vector<const SceneObject*> shownFigures() {
        std::vector<const SceneObject*> out;
        for (const auto& o : engine.scene()->objects())
            if (!o->isTemplate() && o->activeInHierarchy() && o->getComponent<kit::Mannequin>()) out.push_back(o.get());
        return out;
    }
    const CharacterView* viewOf(const SceneObject& o) const {
        for (const SeenCharacter& s : seen)
            if (s.object == &o) return &s.view;
        return nullptr;
    }
    // The renderers of `o` and below that are shown.
    static void shownRenderers(const SceneObject& o, std::vector<const MeshRenderer*>& out) {
        if (!o.activeSelf()) return;
        for (auto& c : o.components())
            if (auto* mr = dynamic_cast<const MeshRenderer*>(c.get()); mr && mr->enabled) out.push_back(mr);
        for (const SceneObject* ch : o.children()) shownRenderers(*ch, out);
    }
    // Every shown figure is drawn, and none of its primitives is.
    void expectEachShownFigureDrawn(const char* where) {
        const auto figures = shownFigures();
        EXPECT_EQ(look.figuresDrawn(), static_cast<int>(figures.size())) << where;
        for (const SceneObject* f : figures) {
            EXPECT_NE(viewOf(*f), nullptr) << where << ": " << f->path() << " is not met as a character";
            std::vector<const MeshRenderer*> mrs;
            shownRenderers(*f, mrs);
            ASSERT_FALSE(mrs.empty()) << f->path();
            for (const MeshRenderer* mr : mrs)
                EXPECT_TRUE(look.replaced(mr)) << where << ": a primitive of " << f->path() << " is still drawn";
        }
    }
    static Color colourOf(SceneObject& o) { return o.getComponent<MeshRenderer>()->color; }
    static FigureLook lookOf(const SceneObject& figure, float height) {
        SourceSet src;
        gatherSources(figure, src);
        return lookFromMeshes(src.meshes, height, 1);
    }
};

void expectColour(Color got, Color want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.r, want.r) << what;
    EXPECT_FLOAT_EQ(got.g, want.g) << what;
    EXPECT_FLOAT_EQ(got.b, want.b) << what;
}

TEST_F(FrontEnd, MenuFiguresAreDrawnInTheLooksColoursAndFollowTheScene) {
    load("menu");
    frame();
    // The look chooser's figure on the stage, and the chosen hero on its pedestal.
    ASSERT_GE(shownFigures().size(), 2u);
    expectEachShownFigureDrawn("home");
    SceneObject& avatar = at("Avatar");
    const CharacterView* v = viewOf(avatar);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->weapon, HeldWeapon::None);
    EXPECT_FALSE(v->hasSide);
    EXPECT_EQ(v->maxHealth, 0) << "no health bar over a menu figure";
    EXPECT_TRUE(v->standing()) << "it stands (idle, its shadow)";
    expectColour(lookOf(avatar, v->height).shirt, colourOf(at("Avatar/Outfits/ROUPA3")), "the chosen outfit");

    // The chooser changes the outfit: the figure follows on the next frame.
    click("Canvas/Home/MenuPanel/Look");
    click("Canvas/Appearance/Choices/Outfit");
    frame();
    EXPECT_EQ(store.getInt("escolha1"), 4);
    SceneObject& chooser = at("Canvas/Appearance/Figure");
    expectColour(lookOf(chooser, viewOf(chooser)->height).shirt, colourOf(at("Canvas/Appearance/Figure/Outfits/ROUPA4")),
                 "the outfit just chosen");
    expectEachShownFigureDrawn("look screen");

    // A hero the scene hides (the roster's others) is not drawn; the stage's hero holds its weapon.
    click("Canvas/Appearance/Choices/Close");
    click("Canvas/Home/MenuPanel/Heroes");
    frame();
    expectEachShownFigureDrawn("hero screen");
    EXPECT_FALSE(at("Heroes/hero1").activeSelf());
    EXPECT_EQ(viewOf(at("Heroes/hero1")), nullptr);
    const CharacterView* hero = viewOf(at("Heroes/hero2"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->weapon, HeldWeapon::Pistol);
    click("Canvas/HeroScreen/Next");
    frame();
    EXPECT_EQ(viewOf(at("Heroes/hero2")), nullptr) << "the hero left the pedestal";
    EXPECT_NE(viewOf(at("Heroes/hero3")), nullptr) << "an unbought hero is shown too";
    expectEachShownFigureDrawn("an unbought hero");
}

TEST_F(FrontEnd, TeamFiguresHoldTheirAreasWeapons) {
    const HeldWeapon held[3] = {HeldWeapon::LargeGun, HeldWeapon::Pistol, HeldWeapon::Melee};
    const int team[3] = {2, 4, 1};
    {
        SCOPED_TRACE("team screen");
        load("menu");
        click("Canvas/Home/MenuPanel/Equip");
        frame();
        expectEachShownFigureDrawn("team screen");
        for (int a = 0; a < 3; ++a) {
            const std::string area = "Canvas/EquipScreen/Stage3D/AreaFigures" + std::to_string(a);
            int shown = 0;
            for (int n = 1; n <= 7; ++n) shown += at(area + "/H" + std::to_string(n)).activeSelf();
            EXPECT_EQ(shown, 1) << "one hero per area";
            const CharacterView* v = viewOf(at(area + "/H" + std::to_string(team[a])));
            ASSERT_NE(v, nullptr) << area;
            EXPECT_EQ(v->weapon, held[a]) << area;
        }
        // A hero looks the same small on its pad as on the stage (hair, build), whatever it holds.
        auto seedOf = [](const SceneObject& o) {
            SourceSet src;
            gatherSources(o, src);
            return figureSeed("", src);
        };
        EXPECT_EQ(seedOf(at("Canvas/EquipScreen/Stage3D/AreaFigures0/H2")), seedOf(at("Heroes/hero2")));
        EXPECT_NE(seedOf(at("Canvas/EquipScreen/Stage3D/AreaFigures1/H4")), seedOf(at("Heroes/hero2")));
        // Another weapon for the selected area: in its hand on the next frame.
        click("Canvas/EquipScreen/Weapons/Weapon0");
        step();
        frame();
        EXPECT_EQ(viewOf(at("Canvas/EquipScreen/Stage3D/AreaFigures0/H2"))->weapon, HeldWeapon::Melee);
        expectEachShownFigureDrawn("team screen, another weapon");
    }
    {
        SCOPED_TRACE("loadgame1");
        store.setInt("ataque0", 2);
        load("loadgame1");
        frame();
        ASSERT_EQ(shownFigures().size(), 3u);
        expectEachShownFigureDrawn("loading the team");
        for (int a = 0; a < 3; ++a) {
            const SceneObject& fig = at("Team/Area" + std::to_string(a) + "/Hero" + std::to_string(team[a]));
            const CharacterView* v = viewOf(fig);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->weapon, held[a]);
            // Drawn as tall as the scene shows it (the support heroes smaller).
            EXPECT_NEAR(v->height, 1.96f * fig.lossyScale().y, 1e-4f);
        }
    }
}

}  // namespace
}  // namespace dw::client
