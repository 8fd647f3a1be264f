// Which heroes a scene shows: the HUD's hero, the support lists and the seven
// support figures of an area, and the hero row of a rank place.
#include <gtest/gtest.h>

#include "tests/support/headless.h"

namespace {

using HeroActivation = dwtest::HeadlessTest;

// Loads one scene with four kinds of display script and compares the children they leave visible
// with the numbers stored under their keys. The keys are written before load(), because the UI and
// List children are checked before the first step(). Later the keys change in the running scene,
// and a single step() is enough for the Seven and Row children to follow.
TEST_F(HeroActivation, EachScriptShowsTheHeroItsKeysName) {
    store.setInt("hero", 2);
    store.setInt("suportehero2", 0);
    store.setInt("suportehero1", 4);
    // Row has lugar 3 and follows this key, so 25 selects its child H25; the value is the number
    // in the child's name, not a position in the row.
    store.setInt("3extra", 25);
    store.setInt("1extra", 1);
    ASSERT_TRUE(load(R"({"objects": [
      {"name": "UI", "children": [{"name": "U0", "active": false}, {"name": "U1", "active": false},
                                  {"name": "U2", "active": false}],
       "components": [{"type": "controleui", "ui1": ["UI/U0", "UI/U1", "UI/U2"]}]},
      {"name": "List", "children": [{"name": "N0", "active": false}, {"name": "N1", "active": false}],
       "components": [{"type": "heroes", "area": 2, "suporte": ["List/N0", "List/N1"]}]},
      {"name": "Seven", "children": [{"name": "S1"}, {"name": "S2"}, {"name": "S3"}, {"name": "S4"},
                                     {"name": "S5"}, {"name": "S6"}, {"name": "S7"}],
       "components": [{"type": "areasuporte", "area": 1, "suporte1": "Seven/S1", "suporte2": "Seven/S2",
                       "suporte3": "Seven/S3", "suporte4": "Seven/S4", "suporte5": "Seven/S5",
                       "suporte6": "Seven/S6", "suporte7": "Seven/S7"}]},
      {"name": "Row", "children": [{"name": "H0"}, {"name": "H1"}, {"name": "H2"}, {"name": "H25"}],
       "components": [{"type": "heroontrole", "tipo": 3, "lugar": 3, "h0": "Row/H0", "h1": "Row/H1",
                       "h2": "Row/H2", "h25": "Row/H25"}]},
      {"name": "Idle", "children": [{"name": "H0"}, {"name": "H1"}],
       "components": [{"type": "heroontrole", "tipo": 2, "lugar": 1, "h0": "Idle/H0", "h1": "Idle/H1"}]}
    ]})"));
    EXPECT_TRUE(shown("UI/U2"));
    EXPECT_FALSE(shown("UI/U0"));
    EXPECT_TRUE(shown("List/N0"));  // area 2 empty: entry 0
    EXPECT_FALSE(shown("List/N1"));
    step();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(shown("Seven/S" + std::to_string(n)), n == 4) << n;
    EXPECT_TRUE(shown("Row/H25"));
    EXPECT_FALSE(shown("Row/H0"));
    EXPECT_FALSE(shown("Row/H1"));
    EXPECT_TRUE(shown("Idle/H0"));  // tipo 2 never changes anything
    EXPECT_TRUE(shown("Idle/H1"));
    store.setInt("suportehero1", 6);
    // Row has no child for 30, so its four children go dark instead of H25 staying on.
    store.setInt("3extra", 30);
    step();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(shown("Seven/S" + std::to_string(n)), n == 6) << n;
    for (const char* h : {"Row/H0", "Row/H1", "Row/H2", "Row/H25"}) EXPECT_FALSE(shown(h)) << h;
    // 9 lies outside 1 to 7, so the figure for 6 goes off and nothing replaces it.
    store.setInt("suportehero1", 9);
    step();
    for (int n = 1; n <= 7; ++n) EXPECT_FALSE(shown("Seven/S" + std::to_string(n))) << n;
}

}  // namespace
