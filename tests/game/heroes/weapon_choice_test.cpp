// The weapon choice of an area, the models each hero shows for it, and the
// equipped-weapon slot published from the icons shown.
#include <gtest/gtest.h>

#include "engine/core/components.h"
#include "tests/support/headless.h"

namespace {

using WeaponChoice = dwtest::HeadlessTest;

// Runs three weapon scripts in one scene and follows a choice from the Box methods through the
// store to the Hero models, while the slot is derived from which Fighter icons are active. Calls
// on Box reach the store and the reload sounds at once; the shown models and the slot are checked
// after a step().
TEST_F(WeaponChoice, AreaWeaponsModelsAndTheEquippedSlot) {
    store.setInt("area", 2);
    store.setInt("suportehero2", 3);
    ASSERT_TRUE(load(R"({"objects": [
      {"name": "Box", "children": [{"name": "H1"}, {"name": "H2"}, {"name": "H3"}, {"name": "H7"},
                                   {"name": "R0", "components": [{"type": "AudioSource", "clip": "reload0"}]},
                                   {"name": "R1", "components": [{"type": "AudioSource", "clip": "reload1"}]}],
       "components": [{"type": "controlcaixa", "h1": "Box/H1", "h2": "Box/H2", "h3": "Box/H3", "h7": "Box/H7",
                       "reload0": "Box/R0", "reload1": "Box/R1"}]},
      {"name": "Hero", "children": [{"name": "A1"}, {"name": "A2"}, {"name": "A3"}],
       "components": [{"type": "armajogador", "area": 2, "arma1": "Hero/A1", "arma2": "Hero/A2", "arma3": "Hero/A3"}]},
      {"name": "Fighter", "children": [{"name": "P"}, {"name": "G"}, {"name": "M"}],
       "components": [{"type": "iconearma", "pistola": "Fighter/P", "armagrande": "Fighter/G", "MELEE": "Fighter/M"}]}
    ]})"));
    step();
    EXPECT_TRUE(shown("Box/H3"));
    EXPECT_FALSE(shown("Box/H1"));
    EXPECT_TRUE(shown("Hero/A1"));  // never chosen: the first model
    EXPECT_FALSE(shown("Hero/A2"));
    EXPECT_EQ(store.getInt("slot"), 1);  // all three shown: melee wins
    auto* r0 = at("Box/R0")->getComponent<dw::AudioSource>();
    auto* r1 = at("Box/R1")->getComponent<dw::AudioSource>();
    // The digit in the method name is the weapon chosen, not part of the key: ataque0 writes its 0
    // to ataque2 as well. ataque1 and ataque2 share the R1 sound.
    at("Box")->callMethod("ataque2");
    EXPECT_EQ(store.getInt("ataque2"), 2);
    EXPECT_EQ(r1->playCount, 1);
    at("Box")->callMethod("ataque0");
    EXPECT_EQ(store.getInt("ataque2"), 0);
    EXPECT_EQ(r0->playCount, 1);
    at("Box")->callMethod("ataque1");
    EXPECT_EQ(r1->playCount, 2);
    // ataque1 was called last, so A2 shows. As the icons go dark one by one, G comes before P and
    // the slot goes 1, 3, 2, 0.
    at("Fighter/M")->setActive(false);
    step();
    EXPECT_TRUE(shown("Hero/A2"));
    EXPECT_EQ(store.getInt("slot"), 3);
    at("Fighter/G")->setActive(false);
    step();
    EXPECT_EQ(store.getInt("slot"), 2);
    at("Fighter/P")->setActive(false);
    step();
    EXPECT_EQ(store.getInt("slot"), 0);
    // 5 goes past the three models and area 0 replaces the area whose support hero was 3; one step
    // clears both sets.
    store.setInt("ataque2", 5);
    store.setInt("area", 0);
    step();
    for (const char* a : {"Hero/A1", "Hero/A2", "Hero/A3"}) EXPECT_FALSE(shown(a)) << a;
    for (const char* h : {"Box/H1", "Box/H2", "Box/H3", "Box/H7"}) EXPECT_FALSE(shown(h)) << h;
}

}  // namespace
