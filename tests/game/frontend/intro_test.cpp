// The intro scene's first-run grant and the name entry, on their scene files.
#include <gtest/gtest.h>

#include "tests/support/played.h"

namespace {

// Shown, and there to be shown: a missing object fails the test.
bool active(dwtest::Played& game, const std::string& path) {
    // Without this check a misspelt path could pass an EXPECT_FALSE unnoticed. It is not fatal, so
    // the caller still gets a result.
    EXPECT_NE(game.at(path), nullptr) << path;
    return game.shown(path);
}

TEST(FirstRunGrant, GivesLevelHeroAndThreeHeroesOnlyBeforeTheMenuWasReached) {
    {
        dwtest::Played game;
        game.cmd({{"cmd", "load"}, {"scene", "intro"}});
        EXPECT_EQ(game.store().getInt("hero"), 0) << "the grant runs at start, not at creation";
        game.cmd({{"cmd", "step"}});
        EXPECT_EQ(game.store().getInt("level"), 1);
        EXPECT_EQ(game.store().getInt("hero"), 1);
        // 2 marks a hero as owned: block1 to block3 get it, block4 to block7 stay at 0.
        for (int n = 1; n <= 7; ++n) EXPECT_EQ(game.store().getInt("block" + std::to_string(n)), n <= 3 ? 2 : 0) << n;
    }
    {
        // The menu was reached once: later changes are never undone.
        dwtest::Played game;
        // Must be stored before the scene loads, as it is what holds the grant back. The other
        // values all differ from what the grant would write: block2 would turn from 0 to 2.
        game.store().setInt("tutorial", 1);
        game.store().setInt("hero", 6);
        game.store().setInt("level", 9);
        game.store().setInt("block2", 0);
        game.cmd({{"cmd", "load"}, {"scene", "intro"}});
        // Three frames, so a grant that came late would be caught as well.
        game.cmd({{"cmd", "step"}, {"frames", 3}});
        EXPECT_EQ(game.store().getInt("hero"), 6);
        EXPECT_EQ(game.store().getInt("level"), 9);
        EXPECT_EQ(game.store().getInt("block2"), 0);
    }
}

TEST(NameEntry, AnEmptyNameKeepsAskingAThreeLetterNameIsKept) {
    dwtest::Played game;
    game.cmd({{"cmd", "load"}, {"scene", "nome"}});
    game.cmd({{"cmd", "step"}});
    EXPECT_TRUE(active(game, "Canvas/Ask"));
    EXPECT_FALSE(active(game, "Canvas/Known"));

    game.cmd({{"cmd", "press"}, {"path", "Canvas/Ask/Save"}});
    EXPECT_TRUE(game.store().hasKey("nomeuser"));
    EXPECT_EQ(game.store().getString("nomeuser"), "");
    EXPECT_TRUE(active(game, "Canvas/Ask"));
    EXPECT_FALSE(active(game, "Canvas/Known"));
    EXPECT_TRUE(active(game, "Canvas/Ask/Empty")) << "it says why nothing happened";

    // The field holds what the score board shows: 10 letters.
    game.cmd({{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", "Alexandrina Maria"}});
    EXPECT_EQ(game.cmd({{"cmd", "field"}, {"path", "Canvas/Ask/Input"}, {"field", "text"}, {"component", "InputField"}})["value"],
              "Alexandrin");
    game.cmd({{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", "Ana"}, {"backspace", 20}});
    game.cmd({{"cmd", "press"}, {"path", "Canvas/Ask/Save"}});
    EXPECT_EQ(game.store().getString("nomeuser"), "Ana");
    EXPECT_FALSE(active(game, "Canvas/Ask"));
    EXPECT_TRUE(active(game, "Canvas/Known"));
    EXPECT_EQ(game.text("Canvas/Known/Name"), "") << "the label follows from the next frame";
    game.cmd({{"cmd", "step"}});
    EXPECT_EQ(game.text("Canvas/Known/Name"), "Ana");
}

TEST(NameEntry, NamesAreStoredExactlyAsTypedUpToWhatTheBoardShows) {
    struct Case { std::string typed, kept; };
    for (const Case& c : {Case{"   ", "   "}, Case{"Zoë O'B;--", "Zoë O'B;--"},
                          Case{std::string(200, 'x'), std::string(10, 'x')}}) {
        const std::string& name = c.typed;
        dwtest::Played game;
        game.cmd({{"cmd", "load"}, {"scene", "nome"}});
        game.cmd({{"cmd", "type"}, {"path", "Canvas/Ask/Input"}, {"text", name}});
        game.cmd({{"cmd", "press"}, {"path", "Canvas/Ask/Save"}});
        EXPECT_EQ(game.store().getString("nomeuser"), c.kept);
        EXPECT_TRUE(active(game, "Canvas/Known"));
    }
}

TEST(NameEntry, SecondStartShowsTheKnownPlayerAtOnce) {
    dwtest::Played game;
    // Stored before loading, because the scene picks its panel while it loads; the name label
    // follows after one frame.
    game.store().setString("nomeuser", "Ana");
    game.cmd({{"cmd", "load"}, {"scene", "nome"}});
    EXPECT_FALSE(active(game, "Canvas/Ask"));
    EXPECT_TRUE(active(game, "Canvas/Known"));
    game.cmd({{"cmd", "step"}});
    EXPECT_EQ(game.text("Canvas/Known/Name"), "Ana");
}

}  // namespace
