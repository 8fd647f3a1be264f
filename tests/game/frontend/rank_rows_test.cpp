// The rank rows outside the score board (the menu's rank panel): each reads
// the keys the board published, once or every frame.
#include <gtest/gtest.h>

#include "game/frontend/rankglobal.h"
#include "tests/support/headless.h"

// Seeds the store with rank keys, loads an inline scene holding three kinds of rank component and
// checks what they show after one frame, then rewrites two keys and checks again after another.
// The first keys must be stored before the load, because the posicaoRank row keeps the name it
// read at creation, while uirank and rankglobal pick up the second round of writes.
TEST(RankRows, ReadWhatTheBoardPublished) {
    dwtest::Headless r;
    r.store.setString("nomeglobal1", "ana");
    r.store.setString("scoreglobal1", "00000500");
    r.store.setString("nomeglobal12", "bob");
    r.store.setString("scoreglobal12", "00000012");
    // Here the position leads the key: lugar 3 in the scene pairs with "3extra", whereas the name
    // and score keys end in their position.
    r.store.setInt("3extra", 6);
    const std::string scene = R"({"objects": [
      {"name": "N1", "components": [{"type": "Text"}]}, {"name": "S1", "components": [{"type": "Text"}]},
      {"name": "N12", "components": [{"type": "Text"}]}, {"name": "S12", "components": [{"type": "Text"}]},
      {"name": "N7", "components": [{"type": "Text"}]}, {"name": "S7", "components": [{"type": "Text"}]},
      {"name": "U", "components": [{"type": "Text"}]}, {"name": "US", "components": [{"type": "Text"}]},
      {"name": "Rows", "components": [
        {"type": "posicaoRank", "posicao": 1, "nometx": "N1", "scoretx": "S1"},
        {"type": "posicaoRank", "posicao": 12, "nometx": "N12", "scoretx": "S12"},
        {"type": "posicaoRank", "posicao": 7, "nometx": "N7", "scoretx": "S7"},
        {"type": "uirank", "lugar": 12, "nametx": "U", "scoretx": "US"},
        {"type": "rankglobal", "lugar": 3}]}]})";
    ASSERT_TRUE(r.load(scene, "rows"));
    r.step();
    EXPECT_EQ(r.text("N1"), "ana");
    EXPECT_EQ(r.text("S1"), "00000500");
    EXPECT_EQ(r.text("N12"), "12 - bob");
    // Nothing was stored for position 7, so its row keeps the bare prefix and its score stays
    // empty.
    EXPECT_EQ(r.text("N7"), "7 - ");
    EXPECT_EQ(r.text("S7"), "");
    EXPECT_EQ(r.text("U"), "bob");
    EXPECT_EQ(r.at("Rows")->getComponent<dw::game::rankglobal>()->extra, 6);

    r.store.setString("nomeglobal12", "cid");
    r.store.setInt("3extra", 2);
    r.step();
    EXPECT_EQ(r.text("N12"), "12 - bob") << "shown once, at creation";
    EXPECT_EQ(r.text("U"), "cid") << "follows the key the next frame";
    EXPECT_EQ(r.at("Rows")->getComponent<dw::game::rankglobal>()->extra, 2);
}
