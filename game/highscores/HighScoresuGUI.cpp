#include "game/highscores/HighScoresuGUI.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace dw::game {

namespace {
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kLocalRow{0.8f, 0.8f, 0.8f, 1};
constexpr Color kGlobalRow{0.8f, 0.8f, 0, 1};
}  // namespace

void HighScoresuGUI::awake() {
    // Has to run too, as it reads the server addresses and the key that the base class's requests
    // use.
    HighScores::awake();
    const int rows = rowsPerPage();
    RowItems.assign(static_cast<size_t>(rows), ObjRef());
    RowItemsItem.assign(static_cast<size_t>(rows), Ref<RowItemuGUI>());

    // If the scene has no "PlayerName" object, the reference stays empty and SetKeyboardNameLabel
    // does nothing.
    name_textmesh.set(nullptr);
    if (SceneObject* label = scene().find("PlayerName"))
        if (Text3D* t = label->getComponentInChildren<Text3D>(true)) name_textmesh.set(t);
    SetKeyboardNameLabel(Player.UserName);

    SceneObject* tpl = RowTemplate.get();
    if (tpl) {
        const Vec3 at = tpl->localPosition();
        const Widget* tplRect = tpl->getComponent<Widget>();
        const Vec2 rectAt = tplRect ? tplRect->offset : Vec2{};
        // The template only serves as a pattern and stays hidden; its position is read once, and
        // every row is offset from it.
        tpl->setActive(false);
        SceneObject* parent = FrameContents.get();
        for (int i = 0; i < rows; ++i) {
            SceneObject* row = scene().instantiate(*tpl, tpl->position(), tpl->rotation(), parent);
            if (parent && row->parent() != parent) row->setParent(parent, false);
            // Set after the parent, because the position is relative to it. With the template at y
            // -20 and a RowHeight of 40, row 3 lands at -20 - 120 = -140.
            row->setLocalPosition({at.x, at.y - static_cast<float>(i) * RowHeight, at.z});
            row->setLocalScale(Vec3::one());
            // Widgets are laid out by their rectangles, so the row's own one steps down too.
            if (Widget* rect = row->getComponent<Widget>())
                rect->offset = {rectAt.x, rectAt.y - static_cast<float>(i) * RowHeight};
            row->name = "Row" + std::to_string(i);
            RowItems[static_cast<size_t>(i)] = ObjRef(row);
            RowItemsItem[static_cast<size_t>(i)].set(row->getComponent<RowItemuGUI>());
            row->setActive(true);
        }
    }
    SetGameCentre(false);
    if (EarthObject) EarthObject->setActive(true);
}

// The waiting text borrows the first row's name label, so leaving the wait means redrawing all
// rows to bring back the real entry. Any UpdateScores in between also replaces the text.
void HighScoresuGUI::SetPleaseWait(bool waiting) {
    InPleaseWait = waiting;
    if (!waiting) {
        UpdateScores();
        return;
    }
    if (RowItemsItem.empty()) return;
    if (RowItemuGUI* row = RowItemsItem[0].get()) {
        if (Text* name = row->NameLabel.get()) name->text = kPleaseWait;
        row->SetData(kWhite, HighlightPleaseWaitSprite);
    }
}

void HighScoresuGUI::SetGameCentre(bool on) {
    InGameCentre = on;
    if (GameCenterButtons) GameCenterButtons->setActive(on);
}

void HighScoresuGUI::UpdateScores() {
    const int rows = static_cast<int>(RowItemsItem.size());
    for (int r = 0; r < rows; ++r) {
        SceneObject* rowObject = RowItems[static_cast<size_t>(r)].get();
        RowItemuGUI* row = RowItemsItem[static_cast<size_t>(r)].get();
        // Page 2 with 10 rows puts entry 23 in row 3, labelled 24. The product is computed in 64
        // bits so that a large page cannot overflow before the range test.
        const long long i = static_cast<long long>(page) * rows + r;
        if (i < 0 || i >= MAXENTRIES) {
            // Rows past entry 99 are hidden rather than left with old text, and the line after
            // this block shows them again once a page fills them.
            if (rowObject) rowObject->setActive(false);
            continue;
        }
        if (rowObject) rowObject->setActive(true);
        if (!row) continue;
        const auto& table = ShowingLocal ? LScores : GScores;
        const Highscores_struct& entry = table[static_cast<size_t>(i)];
        if (Text* t = row->PositionLabel.get()) t->text = std::to_string(i + 1);
        if (Text* t = row->NameLabel.get()) t->text = entry.UserName;
        if (Text* t = row->ScoreLabel.get()) t->text = entry.ScoreTxt;
        // Each table has its own highlight index, so the player's row is marked in whichever table
        // is shown.
        const int highlight = ShowingLocal ? Lhighlightidx : Ghighlightidx;
        if (i == highlight) row->SetData(kWhite, HighlightHighestSprite);
        else row->SetData(ShowingLocal ? kLocalRow : kGlobalRow, ScoreBoxSprite);
    }
}

void HighScoresuGUI::SetKeyboardNameLabel(const std::string& text) {
    if (Text3D* t = name_textmesh.get()) t->text = text.empty() ? "_" : text;
    if (Text3D* p = prompt_textmesh.get()) {
        size_t letters = 0;
        for (unsigned char c : text) letters += (c & 0xC0) != 0x80;
        p->text = letters >= static_cast<size_t>(MAXNAME)
                      ? "The name is full (" + std::to_string(MAXNAME) + " letters): DEL, or DONE"
                      : "Your score: " + std::to_string(currentscore) + " \u2014 type a name, then DONE";
    }
}

void HighScoresuGUI::ShowScores(bool show) {
    if (FrameContents) FrameContents->setActive(show);
}

void HighScoresuGUI::SetOffline(bool offline) {
    HighScores::SetOffline(offline);
    if (Text* note = OfflineNotice.get()) {
        note->text = kOffline;
        note->object()->setActive(offline);
    }
    // The saved table, not a wait that has nothing left to wait for.
    if (offline) SetPleaseWait(false);
}

void HighScoresuGUI::SetRefused(const std::string& why) {
    HighScores::SetRefused(why);
    if (Offline) return;  // the saved table's notice says more
    if (Text* note = OfflineNotice.get()) {
        note->text = kRefused + why;
        note->object()->setActive(true);
    }
}

void HighScoresuGUI::OnNextPressed() {
    // Runs through pages 0 to 9 and then wraps to 0; at 10 rows a page, page 9 holds entries 90 to
    // 99.
    page = page < 9 ? page + 1 : 0;
    UpdateScores();
}

void HighScoresuGUI::OnButtonMenu() { startRoutine(LoadScene(OnMenuPressedScene, 1.5f)); }

void HighScoresuGUI::chamarJogo() { loadScene(cena); }

void HighScoresuGUI::chamarUrl() {
    engine().browser().open(engine().settings().storePageUrl);
}

void HighScoresuGUI::OnGameCenterPressed() {
    if (ServerFound != GAMECENTRE) return;
    if (auto* s = engine().social()) s->showLeaderboardUI(scene());
}

void HighScoresuGUI::OnRankPressed() {
    if (ServerFound != GAMECENTRE) return;
    if (auto* s = engine().social()) s->showAchievementsUI(scene());
}

void HighScoresuGUI::describe(ScriptInfo<HighScoresuGUI>& s) {
    s.inherit<HighScores>();
    DW_FIELDS(s, HighlightPleaseWaitSprite, HighlightHighestSprite, ScoreBoxSprite, OnMenuPressedScene);
    DW_FIELDS(s, RowTemplate, FrameContents, GameCenterButtons, cena, OfflineNotice, prompt_textmesh);
    DW_METHODS(s, OnNextPressed, OnButtonMenu, chamarJogo, chamarUrl, OnGameCenterPressed, OnRankPressed);
}
DW_REGISTER(HighScoresuGUI);

}  // namespace dw::game
