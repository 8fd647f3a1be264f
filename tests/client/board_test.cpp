// The score board as the client draws it, on the real "rank" scene: every row's
// text stands out from its row, names and scores keep off the row's edges, and
// the 3D keyboard's labels fit their keys.
#include <gtest/gtest.h>

#include "client/font.h"
#include "client/icons.h"
#include "client/text3d.h"
#include "client/ui_layout.h"
#include "engine/core/components.h"
#include "engine/core/ui.h"
#include "game/highscores/HighScoresuGUI.h"
#include "tests/support/headless.h"
#include "tests/support/manual_web.h"

using dw::game::HighScoresuGUI;
using dw::game::RowItemuGUI;

namespace dw::client {
namespace {

struct RankBoard : ::testing::Test, dwtest::Headless {
    dwtest::ManualWeb web;  // never replies: the board waits
    Font font;
    ~RankBoard() override { engine.setWeb(nullptr); }  // the engine outlives `web`
    void SetUp() override {
        engine.setWeb(&web);
        std::string err;
        ASSERT_TRUE(font.load(DUSKWARD_FONT, &err)) << err;
        store.setInt("CurrentScore", 500);
        store.setInt("CurrentScore2", 2);
        store.setString("nomeuser", "WWWWWWWWWW");  // the widest name the keyboard types
        ASSERT_TRUE(engine.loadSceneNow("rank", &err)) << err;
        engine.step(1.0f / 60);
    }
    HighScoresuGUI& board() { return *engine.scene()->findComponentOf<HighScoresuGUI>(); }
    const UiItem* itemOf(const std::vector<UiItem>& items, const Widget* w) {
        for (const UiItem& it : items)
            if (it.widget == w) return &it;
        return nullptr;
    }
    // Each shown row: label colour against the fill the client draws behind it,
    // and the text inside the row's box with room to spare.
    void checkRows(const char* when) {
        HighScoresuGUI& hs = board();
        hs.ShowScores(true);
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
            const auto items = layoutUi(*engine.scene(), w, h);
            const float s = uiScale(w, h);
            for (auto& rowRef : hs.RowItemsItem) {
                RowItemuGUI* row = rowRef.get();
                ASSERT_NE(row, nullptr);
                const std::pair<Text*, Image*> cells[] = {{row->PositionLabel.get(), row->PositionSprite.get()},
                                                          {row->NameLabel.get(), row->NameSprite.get()},
                                                          {row->ScoreLabel.get(), row->ScoreSprite.get()}};
                for (auto [label, box] : cells) {
                    ASSERT_TRUE(label && box);
                    const std::string where = std::string(when) + ", " + row->object()->name + " '" + label->text +
                                              "' at " + std::to_string(w) + "x" + std::to_string(h);
                    EXPECT_GE(contrastRatio(label->color, panelFill(box->sprite, box->color)), 4.5f) << where;
                    const UiItem* li = itemOf(items, label);
                    const UiItem* bi = itemOf(items, box);
                    ASSERT_TRUE(li && bi) << where;
                    const float pad = 6 * s;
                    EXPECT_GE(li->rect.x, bi->rect.x + pad) << where;
                    EXPECT_LE(li->rect.x + li->rect.w, bi->rect.x + bi->rect.w - pad) << where;
                    EXPECT_LE(font.advance(label->text, label->fontSize * s), li->rect.w) << where;
                }
            }
        }
    }
};

TEST_F(RankBoard, RowTextStandsOutFromItsRowAndKeepsOffItsEdges) {
    ASSERT_TRUE(board().InPleaseWait);
    checkRows("waiting");
    board().SetPleaseWait(false);  // the player's row highlighted among the others
    checkRows("global table");
    board().OnLocalPressed();
    checkRows("local table");
}

TEST_F(RankBoard, KeyboardLabelsFitTheirKeys) {
    int keys = 0;
    for (SceneObject* key : engine.scene()->findPath("Teclado")->children()) {
        auto* mesh = key->getComponent<MeshRenderer>();
        SceneObject* label = key->findChild("Label");
        if (!mesh || !label) continue;
        auto* t = label->getComponent<Text3D>();
        ASSERT_NE(t, nullptr) << key->name;
        const TextExtent e = text3DExtent(font, t->text, t->characterSize);
        const Vec3 k = label->localScale();
        EXPECT_LE(e.width * k.x, mesh->size.x * 0.85f) << key->name << " '" << t->text << "'";
        EXPECT_LE(e.height * k.y, mesh->size.y * 0.85f) << key->name << " '" << t->text << "'";
        ++keys;
    }
    EXPECT_EQ(keys, 39);
}

}  // namespace
}  // namespace dw::client
