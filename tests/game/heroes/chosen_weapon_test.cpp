// The weapon chosen on the team screen is the one in the hero's hand when a
// match starts, and the HUD's slot marker names it: in both wave scenes (the
// player and the support heroes) and in the battle.
#include <gtest/gtest.h>

#include "engine/core/character_view.h"
#include "game/heroes/armajogador.h"
#include "kit/character.h"
#include "kit/player_input.h"
#include "tests/support/played.h"

namespace {

struct ChosenWeaponInMatch : dwtest::PlayedTest {
    // The active character with the given path prefix that the player drives (or any, for supports).
    dw::CharacterView view(const std::string& path) {
        dw::CharacterView v;
        auto* c = at(path)->getComponent<dw::kit::Character>();
        EXPECT_NE(c, nullptr) << path;
        if (c) c->present(v);
        return v;
    }
    // Every model under `root` that the scene shows besides the one in the hand.
    int slungModels(const std::string& root) {
        int n = 0;
        for (auto* a : at(root)->getComponentsInChildren<dw::game::armajogador>(true)) n += a->object()->activeInHierarchy();
        return n;
    }
};

TEST_F(ChosenWeaponInMatch, HandSlotMarkerAndChoiceAgree) {
    struct Case {
        const char* scene;
        const char* hero;     // the player's hero for "hero" = 2
        const char* marker;   // the HUD's slot markers, numbered from 1 for "slot" 0
    };
    const Case cases[] = {
        {"wave0", "Heroes/Hero2", "HUD/slotalerta"},
        {"wave1", "Heroes/Hero2", "HUD/slotalerta"},
        {"gameplay", "Heroes/hero2", "Canvas/Slots/Slot"},
    };
    const dw::HeldWeapon kinds[] = {dw::HeldWeapon::Melee, dw::HeldWeapon::Pistol, dw::HeldWeapon::LargeGun};
    for (const Case& c : cases)
        for (int choice = 0; choice < 3; ++choice) {
            SCOPED_TRACE(std::string(c.scene) + " choice " + std::to_string(choice));
            store().setInt("hero", 2);
            store().setInt("ataque0", choice);
            store().setInt("suportehero1", 3);
            store().setInt("suportehero2", 4);
            store().setInt("ataque1", (choice + 1) % 3);
            store().setInt("ataque2", (choice + 2) % 3);
            cmd({{"cmd", "seed"}, {"value", 3}});
            ASSERT_TRUE(load(c.scene));
            step(6);
            ASSERT_TRUE(shown(c.hero));
            EXPECT_EQ(view(c.hero).weapon, kinds[choice]);
            EXPECT_EQ(store().getInt("slot"), choice + 1);
            for (int s = 0; s < 4; ++s) {
                const std::string marker = c.marker + std::to_string(c.marker[0] == 'H' ? s + 1 : s);
                EXPECT_EQ(shown(marker), s == choice + 1) << marker;
            }
            EXPECT_EQ(slungModels(c.hero), 0) << "a second copy of a weapon on the hero";
            if (std::string(c.scene) == "wave1") {
                EXPECT_EQ(view("Support/Area1/Support3").weapon, kinds[(choice + 1) % 3]);
                EXPECT_EQ(view("Support/Area2/Support4").weapon, kinds[(choice + 2) % 3]);
            }
        }
}

}  // namespace
