// The main menu on its real scene file: levels, the roster as written, browsing,
// buying, the team screen's areas, the modes and the rank panel.
#include <gtest/gtest.h>

#include "engine/core/ui.h"
#include "game/frontend/MANAGERMENU.h"
#include "tests/support/played.h"

using dw::game::MANAGERMENU;

namespace {

// Tests fill the store first and then call open(), because the scene reads and changes it at
// creation. open() runs no frame, so labels and figures that are refreshed per frame need a step()
// before they are checked.
class Menu : public dwtest::PlayedTest {
protected:
    void open(const char* scene = "menu") { ASSERT_TRUE(load(scene)); }
    MANAGERMENU& mgr() { return *get<MANAGERMENU>("Manager"); }
    // Runs a manager method by name without a button, for calls that the screen does not offer at
    // that moment.
    void call(const char* method) { cmd({{"cmd", "call"}, {"path", "Manager"}, {"method", method}}); }
    // Owned heroes 1..3 as after the first-run grant.
    void granted() {
        // Overwrites level and hero, so a test that wants other values must set them after this
        // call. block4 to block7 are left as they are.
        store().setInt("level", 1);
        store().setInt("hero", 1);
        for (int n = 1; n <= 3; ++n) store().setInt("block" + std::to_string(n), 2);
    }
    int shownFigure() {
        // Gives 0 for no figure, its number for exactly one and -1 for more: with 2 and 5 active
        // it goes 0, 2, -1, and a third figure keeps it at -1.
        int shown = 0;
        for (int n = 1; n <= 7; ++n)
            if (activeSelf("Heroes/hero" + std::to_string(n))) shown = shown ? -1 : n;
        return shown;
    }
};

TEST_F(Menu, CreationResetsTimeCursorAndFirstRunFlags) {
    // Each value here is the opposite of what creation must leave behind, so a reset that does not
    // happen is seen. No step() follows open(), which pins the work to creation and not to the
    // first frame.
    store().setInt("morretodos", 1);
    engine().setTimeScale(0.5f);
    engine().input().cursorLocked = true;
    engine().input().cursorVisible = false;
    open();
    EXPECT_EQ(store().getInt("tutorial"), 1);
    EXPECT_EQ(store().getInt("morretodos"), 0);
    EXPECT_FLOAT_EQ(engine().timeScale(), 1.0f);
    EXPECT_FALSE(engine().input().cursorLocked);
    EXPECT_TRUE(engine().input().cursorVisible);
}

TEST_F(Menu, ExperienceAbove100ShowsForOneFrameThenGivesExactlyOneLevel) {
    granted();
    store().setInt("xp", 130);
    // Comes after granted(), which would put the level back to 1.
    store().setInt("level", 3);
    store().setInt("star", 42);
    store().setInt("highscore", 910);
    open();
    // This one frame writes the labels from 130 and level 3 and then changes the store, which is
    // why the texts below show the old values while the store already holds 0 and 4.
    step();
    EXPECT_EQ(text("Canvas/Main/TopBar/XpBar/XpText"), "130/100");
    auto* bar = get<dw::Slider>("Canvas/Main/TopBar/XpBar");
    // The bar is full at 100 although the text says 130; the 30 above it are not carried over.
    EXPECT_FLOAT_EQ(bar->value, bar->maxValue);
    EXPECT_FLOAT_EQ(bar->maxValue, 100.0f);
    EXPECT_EQ(text("Canvas/Main/TopBar/Level/LevelText"), "3");
    EXPECT_EQ(store().getInt("xp"), 0);
    EXPECT_EQ(store().getInt("level"), 4);
    EXPECT_EQ(text("Canvas/Main/TopBar/Stars/StarText"), "42");
    EXPECT_EQ(text("Canvas/Main/TopBar/Best/ScoreText"), "910");
    step();
    EXPECT_EQ(text("Canvas/Main/TopBar/XpBar/XpText"), "0/100");
    EXPECT_EQ(text("Canvas/Main/TopBar/Level/LevelText"), "4");
    // More frames must not add a level again, since xp is 0 by now.
    step(5);
    EXPECT_EQ(store().getInt("level"), 4) << "one level per 100, the rest is dropped";
}

TEST_F(Menu, BrowsingWrapsAndClosingReturnsToThePickedHero) {
    granted();
    store().setInt("hero", 2);
    open();
    step();
    EXPECT_EQ(shownFigure(), 2);
    press("Canvas/Home/MenuPanel/Heroes");
    EXPECT_TRUE(activeSelf("Canvas/HeroScreen"));
    EXPECT_FALSE(activeSelf("Main Camera"));
    EXPECT_TRUE(activeSelf("Hero Camera"));
    // The clip switches with the press itself: grande1 on opening, grande2 on going back.
    EXPECT_EQ(get<dw::Animation>("Canvas/HeroScreen/Info")->current, "grande1");
    press("Canvas/HeroScreen/Prev");
    press("Canvas/HeroScreen/Prev");
    // The manager's hero is the one being browsed and moves with the press; the stored "hero" is
    // the picked one and stays at 2 throughout. Labels and figure follow only with the next
    // step().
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
    EXPECT_EQ(get<dw::Animation>("Canvas/HeroScreen/Info")->current, "grande2");
    // Going back starts the clip at once, but the screen and camera are checked only after this
    // frame.
    step();
    EXPECT_FALSE(activeSelf("Canvas/HeroScreen"));
    EXPECT_TRUE(activeSelf("Main Camera"));
    EXPECT_EQ(store().getInt("hero"), 2);
    EXPECT_EQ(shownFigure(), 2);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), "Jimmy");
}

// The roster as the rules write it, label by label: the menu must show these
// texts, whatever its own table holds.
struct RosterRow {
    // From 1 to 7, the same number as in the figure names and the block keys.
    int hero;
    const char* name;
    const char* speed;
    const char* melee;
    const char* fire;
    const char* distance;
    const char* health;
    const char* regeneration;
    const char* heroClass;
    const char* price;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside RosterRow.
// Failures then print "4 Metalbird" instead of raw bytes.
void PrintTo(const RosterRow& r, std::ostream* os) { *os << r.hero << " " << r.name; }

// Menu is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Roster : public Menu, public ::testing::WithParamInterface<RosterRow> {};

TEST_P(Roster, EveryLabelOfTheHeroIsShownAsWritten) {
    const RosterRow& r = GetParam();
    granted();
    open();
    step();
    press("Canvas/Home/MenuPanel/Heroes");
    // Sets the browsed hero directly, so a row does not depend on the Next and Prev buttons.
    mgr().hero = r.hero;
    step();
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), r.name);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Speed"), r.speed);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Melee"), r.melee);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Fire"), r.fire);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Distance"), r.distance);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Health"), r.health);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Regeneration"), r.regeneration);
    EXPECT_EQ(text("Canvas/HeroScreen/Stats/Class"), r.heroClass);
    step();  // the price label shows the price taken in the frame before
    // For heroes 1 to 3 the Locked panel is hidden, yet its price label can still be read and
    // shows 0.
    EXPECT_EQ(text("Canvas/HeroScreen/Locked/Price/PriceText"), r.price);
    // granted() owns exactly heroes 1 to 3, so one of the two panels shows for each row, never
    // both.
    EXPECT_EQ(activeSelf("Canvas/HeroScreen/Owned"), r.hero <= 3);
    EXPECT_EQ(activeSelf("Canvas/HeroScreen/Locked"), r.hero > 3);
    EXPECT_EQ(shownFigure(), r.hero);
}

// Two blanks before "m/sec", a blank before the colon of "Distance fire :".
INSTANTIATE_TEST_SUITE_P(
    Heroes, Roster,
    ::testing::Values(
        RosterRow{1, "Ranger", "Speed: 1.2  m/sec", "Attack Melee Damage: 50", "Attack Fire Damage: 35",
                  "Distance fire : 40 m", "Health: 700 HP", "Regeneration: 5 life/sec", "Shooter", "0"},
        RosterRow{2, "Jimmy", "Speed: 1.2  m/sec", "Attack Melee Damage: 20", "Attack Fire Damage: 25",
                  "Distance fire : 50 m", "Health: 700 HP", "Regeneration: 4 life/sec", "Shooter", "0"},
        RosterRow{3, "Khatani", "Speed: 1.3  m/sec", "Attack Melee Damage: 70", "Attack Fire Damage: 140",
                  "Distance fire : 1000 m", "Health: 450 HP", "Regeneration: 2 life/sec", "Sniper", "0"},
        RosterRow{4, "Metalbird", "Speed: 1.0  m/sec", "Attack Melee Damage: 35", "Attack Fire Damage: 35",
                  "Distance fire : 200 m", "Health: 1000 HP", "Regeneration: 1 life/sec", "Tank", "3000"},
        RosterRow{5, "Vulture", "Speed: 1.2  m/sec", "Attack Melee Damage: 50", "Attack Fire Damage: 15",
                  "Distance fire : 200 m", "Health: 600 HP", "Regeneration: 3 life/sec", "Assassin", "1900"},
        RosterRow{6, "Spider", "Speed: 1.3  m/sec", "Attack Melee Damage: 35", "Attack Fire Damage: 70",
                  "Distance fire : 120 m", "Health: 800 HP", "Regeneration: 6 life/sec", "Shooter", "2900"},
        RosterRow{7, "Shynna", "Speed: 1.5  m/sec", "Attack Melee Damage: 100", "Attack Fire Damage: 35",
                  "Distance fire : 170 m", "Health: 700 HP", "Regeneration: 3 life/sec", "Assassin", "3200"}),
    [](const auto& info) { return std::to_string(info.param.hero) + "_" + info.param.name; });

TEST_F(Menu, BuyingHeroFiveWithEnoughAndTooFewStars) {
    struct Case { int stars; bool bought; int left; };
    for (Case c : {Case{1900, true, 0}, Case{1899, false, 1899}, Case{4000, true, 2100}}) {
        SCOPED_TRACE(c.stars);
        store().setInt("block5", 0);
        granted();
        store().setInt("star", c.stars);
        open();
        step();
        press("Canvas/Home/MenuPanel/Heroes");
        mgr().hero = 5;
        step(2);
        ASSERT_EQ(text("Canvas/HeroScreen/Locked/Price/PriceText"), "1900");
        int plays = get<dw::AudioSource>("Manager/Buy")->playCount;
        press("Canvas/HeroScreen/Locked/Buy");
        EXPECT_EQ(store().getInt("star"), c.left);
        EXPECT_EQ(store().getInt("block5"), c.bought ? 2 : 0);
        EXPECT_EQ(get<dw::AudioSource>("Manager/Buy")->playCount, plays + (c.bought ? 1 : 0));
        EXPECT_EQ(activeSelf("Canvas/Warning"), !c.bought);
        EXPECT_EQ(activeSelf("Canvas/HeroScreen"), c.bought);
        EXPECT_EQ(activeSelf("Canvas/HeroScreen/Info"), c.bought);
        if (c.bought) {
            step();
            EXPECT_TRUE(activeSelf("Canvas/HeroScreen/Owned"));
        } else {
            step(3);  // the warning stays a while
            press("Canvas/Warning/Box/Ok");
            EXPECT_FALSE(activeSelf("Canvas/Warning"));
            EXPECT_TRUE(activeSelf("Canvas/HeroScreen/Info"));
            // Back on the hero that was browsed, not the one in use.
            step();
            EXPECT_EQ(mgr().hero, 5);
            EXPECT_EQ(text("Canvas/HeroScreen/Stats/Name"), "Vulture");
        }
    }
}

TEST_F(Menu, BuyingAnOwnedHeroSpendsItsPriceAgain) {
    granted();
    store().setInt("block5", 2);
    store().setInt("star", 4000);
    open();
    step();
    // Called by name because an owned hero hides the Locked panel that holds the Buy button.
    call("chamarheros");
    mgr().hero = 5;
    // The price of hero 5 must be taken in a frame before the purchase can use it.
    step();
    call("nopodepode");
    step();
    call("nopodepode");
    // Two purchases at 1900 each: 4000 - 3800 = 200. Owning the hero does not stop the charge.
    EXPECT_EQ(store().getInt("star"), 200);
    EXPECT_EQ(store().getInt("block5"), 2);
}

TEST_F(Menu, TeamScreenAreasAndTheHeroSlots) {
    granted();
    store().setInt("block4", 0);
    open();
    step();
    press("Canvas/Home/MenuPanel/Equip");
    step();
    const std::string eq = "Canvas/EquipScreen/";
    // Owned markers for 1..3, hero 4's always, the others off.
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(activeSelf(eq + "Roster/Slot" + std::to_string(n) + "/Available"), n <= 4) << n;
    EXPECT_TRUE(activeSelf(eq + "Slots/Area0/Highlight"));
    EXPECT_FALSE(activeSelf(eq + "Slots/Area1/Highlight"));

    press(eq + "Slots/Area0");
    press(eq + "Roster/Slot2");
    EXPECT_EQ(store().getInt("suportehero0"), 2);
    EXPECT_EQ(store().getInt("hero"), 2);
    press(eq + "Slots/Area1");
    EXPECT_EQ(store().getInt("area"), 1);
    press(eq + "Roster/Slot2");
    EXPECT_EQ(store().getInt("suportehero1"), 2);
    EXPECT_EQ(store().getInt("hero"), 2);
    press(eq + "Roster/Slot6");  // not owned: nothing
    EXPECT_EQ(store().getInt("suportehero1"), 2);
    press(eq + "Slots/Area2");
    press(eq + "Roster/Slot4");  // hero 4 needs no ownership, in any area
    EXPECT_EQ(store().getInt("suportehero2"), 4);
    press(eq + "Slots/Area0");
    press(eq + "Roster/Slot4");
    EXPECT_EQ(store().getInt("suportehero0"), 4);
    EXPECT_EQ(store().getInt("hero"), 4);
    step();
    EXPECT_TRUE(activeSelf(eq + "Slots/Area0/Highlight"));
    EXPECT_FALSE(activeSelf(eq + "Slots/Area2/Highlight"));
    EXPECT_EQ(get<dw::AudioSource>("Manager/Click")->playCount, 4);

    // Hero 4 still shows as not owned, at 3000, on the hero screen.
    press(eq + "Weapons/Done");
    EXPECT_FALSE(activeSelf("Canvas/EquipScreen"));
    EXPECT_EQ(store().getInt("hero"), 4);  // "hero" = area 0's hero
    press("Canvas/Home/MenuPanel/Heroes");
    step(2);
    EXPECT_TRUE(activeSelf("Canvas/HeroScreen/Locked"));
    EXPECT_EQ(text("Canvas/HeroScreen/Locked/Price/PriceText"), "3000");
}

TEST_F(Menu, LeavingTheTeamScreenWithAreaZeroEmptyLeavesNoHero) {
    granted();
    store().setInt("suportehero0", 0);
    open();
    step();
    EXPECT_EQ(shownFigure(), 1);
    press("Canvas/Home/MenuPanel/Equip");
    press("Canvas/EquipScreen/Weapons/Done");
    EXPECT_EQ(store().getInt("hero"), 0);
    step();
    EXPECT_EQ(shownFigure(), 0);
}

TEST_F(Menu, AFreshSaveStandsTheFirstHeroOnThePedestal) {
    open();
    step();
    EXPECT_EQ(shownFigure(), 1);
    EXPECT_EQ(store().getInt("hero"), 0) << "shown, not chosen";
}

TEST_F(Menu, ModeButtonsMarkersAndHighlight) {
    granted();
    open();
    step();
    EXPECT_TRUE(activeSelf("Canvas/Home/Modes/Mode0/Marker"));
    EXPECT_TRUE(activeSelf("Canvas/Home/PlayGlow"));
    press("Canvas/Home/Modes/Mode1");
    EXPECT_EQ(store().getInt("modojogo"), 1);
    // One frame moves the markers; the glow and the team hint need a second, so a single step()
    // here catches the state in between.
    step();
    EXPECT_TRUE(activeSelf("Canvas/Home/Modes/Mode1/Marker"));
    EXPECT_FALSE(activeSelf("Canvas/Home/Modes/Mode0/Marker"));
    EXPECT_TRUE(activeSelf("Canvas/Home/PlayGlow")) << "the highlight follows the previous frame's mode";
    step();
    EXPECT_FALSE(activeSelf("Canvas/Home/PlayGlow"));
    EXPECT_TRUE(activeSelf("Canvas/Home/TeamHint"));
    press("Canvas/Home/Modes/Mode0");
    // Both frames at once, since the state in between was checked above.
    step(2);
    EXPECT_TRUE(activeSelf("Canvas/Home/PlayGlow"));
    EXPECT_FALSE(activeSelf("Canvas/Home/TeamHint"));
}

TEST_F(Menu, RankPanelTakesThePlaceOfTheMenuPanel) {
    granted();
    store().setString("nomeglobal1", "Zed");
    // The score is kept as text, so its leading zeros must reach the label unchanged; stored as a
    // number it would read 420.
    store().setString("scoreglobal1", "00000420");
    open();
    step();
    press("Canvas/Home/MenuPanel/Rank");
    // Panels and figures swap within the press, with no step() needed; only the rows' texts wait
    // for frames.
    EXPECT_TRUE(activeSelf("Canvas/Home/RankPanel"));
    EXPECT_TRUE(activeSelf("RankFigure"));
    EXPECT_FALSE(activeSelf("Canvas/Home/MenuPanel"));
    EXPECT_FALSE(activeSelf("Avatar"));
    step(2);
    EXPECT_EQ(text("Canvas/Home/RankPanel/Row1/Name"), "Zed");
    EXPECT_EQ(text("Canvas/Home/RankPanel/Row1/Score"), "00000420");
    press("Canvas/Home/RankPanel/Close");
    // Closing must undo the whole swap, the figure included, and again within the press.
    EXPECT_FALSE(activeSelf("Canvas/Home/RankPanel"));
    EXPECT_TRUE(activeSelf("Canvas/Home/MenuPanel"));
    EXPECT_TRUE(activeSelf("Avatar"));
}

}  // namespace

namespace {
// SQUAD and PLAY with an empty team slot open the team screen and say why;
// the TEAM button opens it without the reason.
TEST_F(Menu, SquadPlayWithAnEmptySlotSaysWhyTheTeamScreenOpened) {
    granted();
    store().setInt("suportehero2", 0);
    open();
    step();
    press("Canvas/Home/Modes/Mode1");
    step(2);
    press("Canvas/Home/Play");
    EXPECT_EQ(engine().scene()->name(), "menu");
    EXPECT_TRUE(activeSelf("Canvas/EquipScreen"));
    EXPECT_TRUE(activeSelf("Canvas/EquipScreen/Why"));
    press("Canvas/EquipScreen/Weapons/Done");
    press("Canvas/Home/MenuPanel/Equip");
    EXPECT_TRUE(activeSelf("Canvas/EquipScreen"));
    EXPECT_FALSE(activeSelf("Canvas/EquipScreen/Why"));
}
}  // namespace

namespace {
// INFO puts the browsed hero's figures in the strip, and they follow the
// browsing; leaving the hero screen brings the strip's hint back.
TEST_F(Menu, InfoShowsTheBrowsedHerosFigures) {
    granted();
    open();
    step();
    press("Canvas/Home/MenuPanel/Heroes");
    mgr().hero = 1;
    step();
    const std::string hint = text("Canvas/HeroScreen/Info/Text");
    EXPECT_EQ(hint.find("Ranger"), std::string::npos);
    press("Canvas/HeroScreen/Stats/InfoButton");
    step();
    EXPECT_EQ(text("Canvas/HeroScreen/Info/Text"),
              "Ranger: 1.2  m/sec, melee 50, fire 35 at 40 m, 700 HP, +5 life/sec");
    press("Canvas/HeroScreen/Next");
    step();
    EXPECT_EQ(text("Canvas/HeroScreen/Info/Text").rfind("Jimmy: ", 0), 0u);
    press("Canvas/HeroScreen/Stats/Back");
    press("Canvas/Home/MenuPanel/Heroes");
    step();
    EXPECT_EQ(text("Canvas/HeroScreen/Info/Text"), hint);
}
}  // namespace
