// The main menu on its real scene file: levels, browsing, buying, the team
// screen's areas, and the appearance chooser's cycles.
#include <gtest/gtest.h>

#include "apps/driver/driver.h"
#include "engine/ui.h"
#include "game/frontend/MANAGERMENU.h"
#include "game/frontend/MUDARPLAYER.h"
#include "game/frontend/MUDARPLAYER2.h"

using dw::game::AppearanceParts;
using dw::game::MANAGERMENU;
using dw::game::MUDARPLAYER;
using dw::game::MUDARPLAYER2;

namespace {

// Plays the main menu's scene through driver commands and checks the store, the labels and which
// objects are active. A test usually seeds the store, loads the scene, steps once so the manager's
// frame fills the screen, then presses buttons by path. Some results show right after a press,
// others one or two frames later, so the step counts between checks are part of what is tested.
// The derived Appearance fixture adds the look screen, where the chooser's figure follows the
// store while the menu's avatar keeps its first look.
class Menu : public ::testing::Test {
protected:
    dw::Driver d;
    dw::SettingsStore& st() { return d.store(); }

    // A failed ASSERT in a helper leaves the helper alone, not the test that called it, so the
    // test runs on after a failed load.
    void load(const char* scene = "menu") {
        auto a = d.handle({{"cmd", "load"}, {"scene", scene}});
        ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
    }
    void step(int n = 1) { d.handle({{"cmd", "step"}, {"frames", n}}); }
    // Returns a reference so that calls can be chained. A missing path records a failure and
    // yields one static placeholder, shared by later misses.
    dw::SceneObject& at(const std::string& path) {
        dw::SceneObject* o = d.engine().scene()->findPath(path);
        EXPECT_NE(o, nullptr) << path;
        static dw::SceneObject none("none", nullptr);
        return o ? *o : none;
    }
    // The object must carry a Text component, since the pointer is used without a check.
    std::string text(const std::string& path) { return at(path).getComponent<dw::Text>()->text; }
    MANAGERMENU& mgr() { return *at("Manager").getComponent<MANAGERMENU>(); }
    void call(const char* method) {
        auto a = d.handle({{"cmd", "call"}, {"path", "Manager"}, {"method", method}});
        ASSERT_TRUE(a["ok"].get<bool>()) << method << ": " << a.dump();
    }
    // Checks "pressed" rather than "ok"; an answer without that field counts as a failed press.
    void press(const std::string& path) {
        auto a = d.handle({{"cmd", "press"}, {"path", path}});
        ASSERT_TRUE(a.value("pressed", false)) << path << ": " << a.dump();
    }
    // Owned heroes 1..3 as after the first-run grant.
    void granted() {
        // Overwrites level and hero, so a test that wants other values must set them after this
        // call. Keys block4 to block7 are left as they are.
        st().setInt("level", 1);
        st().setInt("hero", 1);
        for (int n = 1; n <= 3; ++n) st().setInt("block" + std::to_string(n), 2);
    }
    // Gives the number of the one visible figure, 0 for none and -1 for several. With figures 2
    // and 5 active, shown goes from 2 to -1, and any further hit keeps it at -1.
    int shownFigure() {
        int shown = 0;
        for (int n = 1; n <= 7; ++n)
            if (at("Heroes/hero" + std::to_string(n)).activeSelf()) shown = shown ? -1 : n;
        return shown;
    }
};

TEST_F(Menu, CreationResetsTimeCursorAndFirstRunFlags) {
    // These four values start out opposite to what is expected below, and no step follows the
    // load, so the checks cannot pass on defaults or thanks to a later frame.
    st().setInt("morretodos", 1);
    d.engine().setTimeScale(0.5f);
    d.engine().input().cursorLocked = true;
    d.engine().input().cursorVisible = false;
    load();
    // The intro's first-run grant is skipped once this key is 1, so reaching the menu ends the
    // granting.
    EXPECT_EQ(st().getInt("tutorial"), 1);
    EXPECT_EQ(st().getInt("morretodos"), 0);
    EXPECT_FLOAT_EQ(d.engine().timeScale(), 1.0f);
    EXPECT_FALSE(d.engine().input().cursorLocked);
    EXPECT_TRUE(d.engine().input().cursorVisible);
}

TEST_F(Menu, ExperienceAbove100ShowsForOneFrameThenGivesExactlyOneLevel) {
    granted();
    st().setInt("xp", 130);
    st().setInt("level", 3);
    st().setInt("star", 42);
    st().setInt("highscore", 910);
    load();
    step();
    // The labels are filled from the values before the level-up, within the same frame: they read
    // 130 and level 3 while the store already holds 0 and 4.
    EXPECT_EQ(text("Canvas/Main/TopBar/XpBar/XpText"), "130/100");
    auto* bar = at("Canvas/Main/TopBar/XpBar").getComponent<dw::Slider>();
    // The bar stops at its maximum, so 130 experience points fill it to 100.
    EXPECT_FLOAT_EQ(bar->value, bar->maxValue);
    EXPECT_FLOAT_EQ(bar->maxValue, 100.0f);
    EXPECT_EQ(text("Canvas/Main/TopBar/Level/LevelText"), "3");
    EXPECT_EQ(st().getInt("xp"), 0);
    EXPECT_EQ(st().getInt("level"), 4);
    EXPECT_EQ(text("Canvas/Main/TopBar/Stars/StarText"), "42");
    EXPECT_EQ(text("Canvas/Main/TopBar/Best/ScoreText"), "910");
    step();
    EXPECT_EQ(text("Canvas/Main/TopBar/XpBar/XpText"), "0/100");
    EXPECT_EQ(text("Canvas/Main/TopBar/Level/LevelText"), "4");
    step(5);
    EXPECT_EQ(st().getInt("level"), 4) << "one level per 100, the rest is dropped";
}

TEST_F(Menu, BrowsingWrapsAndClosingReturnsToThePickedHero) {
    granted();
    st().setInt("hero", 2);
    load();
    step();
    EXPECT_EQ(shownFigure(), 2);
    press("Canvas/Home/MenuPanel/Heroes");
    EXPECT_TRUE(at("Canvas/HeroScreen").activeSelf());
    EXPECT_FALSE(at("Main Camera").activeSelf());
    EXPECT_TRUE(at("Hero Camera").activeSelf());
    EXPECT_EQ(at("Canvas/HeroScreen/Info").getComponent<dw::Animation>()->current, "grande1");
    press("Canvas/HeroScreen/Prev");
    press("Canvas/HeroScreen/Prev");
    // The manager's hero field is the browsing position, separate from the stored "hero" key,
    // which stays 2 throughout.
    EXPECT_EQ(mgr().hero, 7);  // 2 -> 1 -> 7
    step();
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), "Shynna");
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Speed"), "Speed: 1.5  m/sec");
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Distance"), "Distance fire : 170 m");
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Class"), "Assassin");
    EXPECT_EQ(shownFigure(), 7);
    press("Canvas/HeroScreen/Next");
    EXPECT_EQ(mgr().hero, 1);  // 7 -> 1
    step();
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), "Ranger");
    press("Canvas/HeroScreen/Stats/Back");
    EXPECT_EQ(at("Canvas/HeroScreen/Info").getComponent<dw::Animation>()->current, "grande2");
    // Back starts the closing animation at once; the screen and cameras are checked after the next
    // frame.
    step();
    EXPECT_FALSE(at("Canvas/HeroScreen").activeSelf());
    EXPECT_TRUE(at("Main Camera").activeSelf());
    EXPECT_EQ(st().getInt("hero"), 2);
    // Browsing ended on hero 1, so seeing figure 2 proves that the picked hero was restored.
    EXPECT_EQ(shownFigure(), 2);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), "Jimmy");
}

TEST_F(Menu, EveryRosterRowIsShownAsWritten) {
    granted();
    load();
    step();
    press("Canvas/Home/MenuPanel/Heroes");
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        // Sets the browsing position directly instead of pressing Next; the step then redraws the
        // screen for it.
        mgr().hero = n;
        step();
        // Heroes count from 1 and the roster from 0: hero 5 is roster[4], priced 1900.
        const auto& r = MANAGERMENU::roster[n - 1];
        EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), r.name);
        EXPECT_EQ(text("Canvas/HeroScreen/Stats/Melee"), r.melee);
        EXPECT_EQ(text("Canvas/HeroScreen/Stats/Fire"), r.fire);
        EXPECT_EQ(text("Canvas/HeroScreen/Stats/Health"), r.health);
        EXPECT_EQ(text("Canvas/HeroScreen/Stats/Regeneration"), r.regeneration);
        step();  // the price label shows the price taken in the frame before
        EXPECT_EQ(text("Canvas/HeroScreen/Locked/Price/PriceText"), std::to_string(r.price));
        EXPECT_EQ(at("Canvas/HeroScreen/Owned").activeSelf(), n <= 3);
        EXPECT_EQ(at("Canvas/HeroScreen/Locked").activeSelf(), n > 3);
        EXPECT_EQ(shownFigure(), n);
    }
    // The loop compares the screen with the table itself, so an edited table would still pass it.
    // These literals pin some of the table's values.
    EXPECT_STREQ(MANAGERMENU::roster[0].speed, "Speed: 1.2  m/sec");
    EXPECT_STREQ(MANAGERMENU::roster[3].distance, "Distance fire : 200 m");
    const int prices[7] = {0, 0, 0, 3000, 1900, 2900, 3200};
    for (int n = 0; n < 7; ++n) EXPECT_EQ(MANAGERMENU::roster[n].price, prices[n]);
}

TEST_F(Menu, BuyingHeroFiveWithEnoughAndTooFewStars) {
    struct Case { int stars; bool bought; int left; };
    // The cases sit around the price of 1900: exactly enough leaves 0, one star short is refused
    // and keeps 1899, and 4000 leaves 2100.
    for (Case c : {Case{1900, true, 0}, Case{1899, false, 1899}, Case{4000, true, 2100}}) {
        SCOPED_TRACE(c.stars);
        // The driver and its store outlive each round, so the hero bought in the round before must
        // be locked again.
        st().setInt("block5", 0);
        granted();
        st().setInt("star", c.stars);
        load();
        step();
        press("Canvas/Home/MenuPanel/Heroes");
        mgr().hero = 5;
        // The second step is for the price label, which lags one frame behind the chosen hero.
        step(2);
        ASSERT_EQ(text("Canvas/HeroScreen/Locked/Price/PriceText"), "1900");
        // Taken as a baseline, so the check after the press measures that press alone.
        int plays = at("Manager/Buy").getComponent<dw::AudioSource>()->playCount;
        press("Canvas/HeroScreen/Locked/Buy");
        EXPECT_EQ(st().getInt("star"), c.left);
        EXPECT_EQ(st().getInt("block5"), c.bought ? 2 : 0);
        EXPECT_EQ(at("Manager/Buy").getComponent<dw::AudioSource>()->playCount, plays + (c.bought ? 1 : 0));
        EXPECT_EQ(at("Canvas/Warning").activeSelf(), !c.bought);
        // A refusal puts the warning in place of the hero screen and hides its Info part as well;
        // a purchase leaves both open.
        EXPECT_EQ(at("Canvas/HeroScreen").activeSelf(), c.bought);
        EXPECT_EQ(at("Canvas/HeroScreen/Info").activeSelf(), c.bought);
        if (c.bought) {
            // The switch from Locked to Owned is checked after a frame, unlike the stars and the
            // block key, which change with the press.
            step();
            EXPECT_TRUE(at("Canvas/HeroScreen/Owned").activeSelf());
        } else {
            press("Canvas/Warning/Box/Ok");
            EXPECT_FALSE(at("Canvas/Warning").activeSelf());
            EXPECT_TRUE(at("Canvas/HeroScreen/Info").activeSelf());
        }
    }
}

TEST_F(Menu, BuyingAnOwnedHeroSpendsItsPriceAgain) {
    granted();
    st().setInt("block5", 2);
    st().setInt("star", 4000);
    load();
    step();
    call("chamarheros");
    mgr().hero = 5;
    step();
    // Called by name because the Buy button sits under Locked, which is inactive for an owned
    // hero. Ownership is not consulted: 4000 - 1900 = 2100, then 2100 - 1900 = 200.
    call("nopodepode");
    step();
    call("nopodepode");
    EXPECT_EQ(st().getInt("star"), 200);
    EXPECT_EQ(st().getInt("block5"), 2);
}

TEST_F(Menu, TeamScreenAreasAndTheHeroSlots) {
    granted();
    // Hero 4 is left unowned, so its marker and the picks further down cannot come from block4.
    st().setInt("block4", 0);
    load();
    step();
    press("Canvas/Home/MenuPanel/Equip");
    step();
    const std::string eq = "Canvas/EquipScreen/";
    // Owned markers for 1..3, hero 4's always, the others off.
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(at(eq + "Roster/Slot" + std::to_string(n) + "/Available").activeSelf(), n <= 4) << n;
    // No area was chosen yet, and the unset "area" key reads as 0, so area 0 is highlighted.
    EXPECT_TRUE(at(eq + "Slots/Area0/Highlight").activeSelf());
    EXPECT_FALSE(at(eq + "Slots/Area1/Highlight").activeSelf());

    // An area is selected first and the roster press then fills it; for area 0 the pick also
    // becomes the stored "hero".
    press(eq + "Slots/Area0");
    press(eq + "Roster/Slot2");
    EXPECT_EQ(st().getInt("suportehero0"), 2);
    EXPECT_EQ(st().getInt("hero"), 2);
    press(eq + "Slots/Area1");
    EXPECT_EQ(st().getInt("area"), 1);
    // Hero 2 already stands in area 0 and is accepted in area 1 as well.
    press(eq + "Roster/Slot2");
    EXPECT_EQ(st().getInt("suportehero1"), 2);
    EXPECT_EQ(st().getInt("hero"), 2);
    press(eq + "Roster/Slot6");  // not owned: nothing
    EXPECT_EQ(st().getInt("suportehero1"), 2);
    press(eq + "Slots/Area2");
    press(eq + "Roster/Slot4");  // hero 4 needs no ownership, in any area
    EXPECT_EQ(st().getInt("suportehero2"), 4);
    press(eq + "Slots/Area0");
    press(eq + "Roster/Slot4");
    EXPECT_EQ(st().getInt("suportehero0"), 4);
    EXPECT_EQ(st().getInt("hero"), 4);
    step();
    EXPECT_TRUE(at(eq + "Slots/Area0/Highlight").activeSelf());
    EXPECT_FALSE(at(eq + "Slots/Area2/Highlight").activeSelf());
    // Nine presses were made on this screen but the sound played four times, so this number must
    // be worked out anew when the sequence above changes.
    EXPECT_EQ(at("Manager/Click").getComponent<dw::AudioSource>()->playCount, 4);

    // Hero 4 still shows as not owned, at 3000, on the hero screen.
    press(eq + "Slots/Done");
    EXPECT_FALSE(at("Canvas/EquipScreen").activeSelf());
    EXPECT_EQ(st().getInt("hero"), 4);  // "hero" = area 0's hero
    press("Canvas/Home/MenuPanel/Heroes");
    // Picking hero 4 for the team did not write block4, so the hero screen still locks it. Two
    // steps let the price label catch up.
    step(2);
    EXPECT_TRUE(at("Canvas/HeroScreen/Locked").activeSelf());
    EXPECT_EQ(text("Canvas/HeroScreen/Locked/Price/PriceText"), "3000");
}

TEST_F(Menu, LeavingTheTeamScreenWithAreaZeroEmptyLeavesNoHero) {
    granted();
    st().setInt("suportehero0", 0);
    load();
    step();
    EXPECT_EQ(shownFigure(), 1);
    press("Canvas/Home/MenuPanel/Equip");
    press("Canvas/EquipScreen/Slots/Done");
    // Done copies area 0's hero over the stored one, so the granted hero 1 becomes 0, and no
    // figure carries that number.
    EXPECT_EQ(st().getInt("hero"), 0);
    step();
    EXPECT_EQ(shownFigure(), 0);
}

TEST_F(Menu, ModeButtonsMarkersAndHighlight) {
    granted();
    load();
    step();
    // The mode was never stored, so it reads as 0 and mode 0 is marked from the first frame.
    EXPECT_TRUE(at("Canvas/Home/Modes/Mode0/Marker").activeSelf());
    EXPECT_TRUE(at("Canvas/Home/PlayGlow").activeSelf());
    press("Canvas/Home/Modes/Mode1");
    EXPECT_EQ(st().getInt("modojogo"), 1);
    step();
    EXPECT_TRUE(at("Canvas/Home/Modes/Mode1/Marker").activeSelf());
    EXPECT_FALSE(at("Canvas/Home/Modes/Mode0/Marker").activeSelf());
    EXPECT_TRUE(at("Canvas/Home/PlayGlow").activeSelf()) << "the highlight follows the previous frame's mode";
    // A marker follows the press after one frame, the glow and the team hint after two, which is
    // why the way back below uses step(2).
    step();
    EXPECT_FALSE(at("Canvas/Home/PlayGlow").activeSelf());
    EXPECT_TRUE(at("Canvas/Home/TeamHint").activeSelf());
    press("Canvas/Home/Modes/Mode0");
    step(2);
    EXPECT_TRUE(at("Canvas/Home/PlayGlow").activeSelf());
    EXPECT_FALSE(at("Canvas/Home/TeamHint").activeSelf());
}

TEST_F(Menu, RankPanelTakesThePlaceOfTheMenuPanel) {
    granted();
    st().setString("nomeglobal1", "Zed");
    st().setString("scoreglobal1", "00000420");
    load();
    step();
    press("Canvas/Home/MenuPanel/Rank");
    // The swap of panels and figures is complete when the press returns; the row texts are read
    // after two more frames.
    EXPECT_TRUE(at("Canvas/Home/RankPanel").activeSelf());
    EXPECT_TRUE(at("RankFigure").activeSelf());
    EXPECT_FALSE(at("Canvas/Home/MenuPanel").activeSelf());
    EXPECT_FALSE(at("Avatar").activeSelf());
    step(2);
    EXPECT_EQ(text("Canvas/Home/RankPanel/Row1/Name"), "Zed");
    EXPECT_EQ(text("Canvas/Home/RankPanel/Row1/Score"), "00000420");
    press("Canvas/Home/RankPanel/Close");
    EXPECT_FALSE(at("Canvas/Home/RankPanel").activeSelf());
    EXPECT_TRUE(at("Canvas/Home/MenuPanel").activeSelf());
    EXPECT_TRUE(at("Avatar").activeSelf());
}

// ---------------------------------------------------------------- appearance

class Appearance : public Menu {
protected:
    // Which outfit and mask a figure shows: -1 none, -2 more than one.
    static int shown(AppearanceParts& p, bool outfits) {
        // Starts at none; the first active part sets its index and a second one turns it into -2
        // for good. Parts 0 and 3 active give 0, then -2.
        int r = -1;
        for (int k = 0; k < (outfits ? AppearanceParts::outfits : AppearanceParts::masks); ++k) {
            // A slot may hold no object; it is skipped and counts as not shown.
            dw::SceneObject* o = (outfits ? p.outfit(k) : p.mask(k)).get();
            if (o && o->activeSelf()) r = (r == -1) ? k : -2;
        }
        return r;
    }
    MUDARPLAYER2& chooser() { return *at("Canvas/Appearance/Figure").getComponent<MUDARPLAYER2>(); }
    MUDARPLAYER& avatar() { return *at("Avatar").getComponent<MUDARPLAYER>(); }
    // Loads the scene afresh, so both figures are created from the keys stored at that moment. The
    // look screen opens after the menu has had its first frame.
    void open() {
        load();
        step();
        press("Canvas/Home/MenuPanel/Look");
        step();
    }
};

TEST_F(Appearance, FreshInstallShowsOutfitZeroAndMaskZero) {
    open();
    // With nothing stored both keys read as 0, and 0 is a visible look of its own, not an absence,
    // which would give -1.
    EXPECT_EQ(shown(chooser(), true), 0);
    EXPECT_EQ(shown(chooser(), false), 0);
    EXPECT_EQ(shown(avatar(), true), 0);
    EXPECT_EQ(shown(avatar(), false), 0);
}

TEST_F(Appearance, OutfitAndMaskCyclesWrapToOne) {
    struct Case { const char* key; int stored; const char* button; int presses; std::vector<int> want; };
    // A press adds one and starts again at 1 from the limit upwards: 14 gives 1, and so does 20.
    // Look 0 is therefore not part of the cycle. Negative values are counted up unchanged, so -3
    // needs four presses to reach 1.
    const Case cases[] = {
        {"escolha1", 0, "Outfit", 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1}},
        {"escolha1", 14, "Outfit", 1, {1}},
        {"escolha1", 20, "Outfit", 1, {1}},
        {"escolha1", -3, "Outfit", 4, {-2, -1, 0, 1}},
        {"escolha2", 29, "Mask", 2, {30, 1}},
        {"escolha2", 30, "Mask", 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.stored));
        // The store is shared by the cases, so both keys are cleared before the one under test
        // gets its starting value.
        st().setInt("escolha1", 0);
        st().setInt("escolha2", 0);
        st().setInt(c.key, c.stored);
        open();
        bool outfit = std::string(c.key) == "escolha1";
        int limit = outfit ? 14 : 30;
        // Both limits are inclusive. A stored value outside the range shows no part: 20 and -3
        // give -1, while 14 shows outfit 14.
        EXPECT_EQ(shown(chooser(), outfit), c.stored >= 0 && c.stored <= limit ? c.stored : -1);
        for (int i = 0; i < c.presses; ++i) {
            press(std::string("Canvas/Appearance/Choices/") + c.button);
            // The key changes with the press itself; the figure is compared after the step.
            EXPECT_EQ(st().getInt(c.key), c.want[i]) << "press " << i + 1;
            step();  // the chooser shows each press within a frame
            int v = c.want[i];
            EXPECT_EQ(shown(chooser(), outfit), v >= 0 && v <= limit ? v : -1);
        }
        // The menu's figure took the look once, at creation, and keeps it.
        EXPECT_EQ(shown(avatar(), outfit), c.stored >= 0 && c.stored <= limit ? c.stored : -1);
    }
}

}  // namespace
