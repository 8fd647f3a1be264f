#pragma once
// The score board: a page of rows from the local or the global table, the
// player's row highlighted, a waiting text while the score server is busy, and
// the buttons for paging, tables, menu, play, store page and platform views.
#include <string>
#include <vector>

#include "engine/core/ui.h"
#include "game/highscores/HighScores.h"
#include "game/highscores/RowItemuGUI.h"

namespace dw::game {

class HighScoresuGUI : public HighScores {
    DW_COMPONENT(HighScoresuGUI)
public:
    static constexpr const char* kPleaseWait = "Loading, Please Wait...";
    static constexpr const char* kOffline = "Offline \u2014 showing the saved table";
    static constexpr const char* kRefused = "The server refused the score: ";

    std::string HighlightPleaseWaitSprite = "highlight_wait";
    std::string HighlightHighestSprite = "highlight_best";
    std::string ScoreBoxSprite = "score_box";
    std::string OnMenuPressedScene;
    ObjRef RowTemplate;
    ObjRef FrameContents;
    ObjRef GameCenterButtons;
    std::string cena;
    Ref<Text> OfflineNotice;  // shown with kOffline while the score server cannot be reached, or with kRefused

    std::vector<ObjRef> RowItems;
    std::vector<Ref<RowItemuGUI>> RowItemsItem;
    Ref<Text3D> name_textmesh;
    Ref<Text3D> prompt_textmesh;  // what the keyboard is for, and when the name is full

    void awake() override;  // row set-up, before the opening

    void SetPleaseWait(bool state) override;
    void SetGameCentre(bool state) override;
    void UpdateScores() override;
    void SetKeyboardNameLabel(const std::string& text) override;
    void ShowScores(bool show) override;
    void SetOffline(bool offline) override;
    void SetRefused(const std::string& why) override;

    void OnNextPressed();
    void OnButtonMenu();
    void chamarJogo();
    void chamarUrl();
    void OnGameCenterPressed();
    void OnRankPressed();

    static void describe(ScriptInfo<HighScoresuGUI>& s);
};

}  // namespace dw::game
