// The appearance chooser on the menu's real scene file: a fresh install's look,
// the outfit and mask cycles, and the menu's figure that took the look once.
#include <gtest/gtest.h>

#include "game/frontend/MUDARPLAYER.h"
#include "game/frontend/MUDARPLAYER2.h"
#include "tests/support/played.h"

using dw::game::AppearanceParts;
using dw::game::MUDARPLAYER;
using dw::game::MUDARPLAYER2;

namespace {

class Appearance : public dwtest::PlayedTest {
protected:
    // Which outfit and mask a figure shows: -1 none, -2 more than one.
    static int shown(AppearanceParts& p, bool outfits) {
        int r = -1;
        for (int k = 0; k < (outfits ? AppearanceParts::outfits : AppearanceParts::masks); ++k) {
            dw::SceneObject* o = (outfits ? p.outfit(k) : p.mask(k)).get();
            if (o && o->activeSelf()) r = (r == -1) ? k : -2;
        }
        return r;
    }
    MUDARPLAYER2& chooser() { return *get<MUDARPLAYER2>("Canvas/Appearance/Figure"); }
    MUDARPLAYER& avatar() { return *get<MUDARPLAYER>("Avatar"); }
    void openLook() {
        ASSERT_TRUE(load("menu"));
        step();
        press("Canvas/Home/MenuPanel/Look");
        step();
    }
};

TEST_F(Appearance, FreshInstallShowsOutfitZeroAndMaskZero) {
    openLook();
    EXPECT_EQ(shown(chooser(), true), 0);
    EXPECT_EQ(shown(chooser(), false), 0);
    EXPECT_EQ(shown(avatar(), true), 0);
    EXPECT_EQ(shown(avatar(), false), 0);
}

TEST_F(Appearance, OutfitAndMaskCyclesWrapToOne) {
    struct Case { const char* key; int stored; const char* button; int presses; std::vector<int> want; };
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
        store().setInt("escolha1", 0);
        store().setInt("escolha2", 0);
        store().setInt(c.key, c.stored);
        openLook();
        bool outfit = std::string(c.key) == "escolha1";
        int limit = outfit ? 14 : 30;
        EXPECT_EQ(shown(chooser(), outfit), c.stored >= 0 && c.stored <= limit ? c.stored : -1);
        for (int i = 0; i < c.presses; ++i) {
            press(std::string("Canvas/Appearance/Choices/") + c.button);
            EXPECT_EQ(store().getInt(c.key), c.want[i]) << "press " << i + 1;
            step();  // the chooser shows each press within a frame
            int v = c.want[i];
            EXPECT_EQ(shown(chooser(), outfit), v >= 0 && v <= limit ? v : -1);
        }
        // The menu's figure took the look once, at creation, and keeps it.
        EXPECT_EQ(shown(avatar(), outfit), c.stored >= 0 && c.stored <= limit ? c.stored : -1);
    }
}

}  // namespace
