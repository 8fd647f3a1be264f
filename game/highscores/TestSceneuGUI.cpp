#include "game/highscores/TestSceneuGUI.h"

#include "engine/store.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw {

void TestSceneuGUI::update() {
    Score = store().getInt(keys::scoreAuto);
    Extra = store().getInt(keys::hero);
}

void TestSceneuGUI::OnShowHighScores() {
    store().setInt(keys::CurrentScore, 0);
    store().setInt(keys::CurrentScore2, 0);
    loadScene(scenes::rank);
}

void TestSceneuGUI::OnSubmitScore() {
    store().setInt(keys::CurrentScore, Score);
    store().setInt(keys::CurrentScore2, Extra);
    loadScene(scenes::rank);
}

void TestSceneuGUI::describe(ScriptInfo<TestSceneuGUI>& s) {
    s.field("Score", &TestSceneuGUI::Score);
    s.field("Extra", &TestSceneuGUI::Extra);
    s.method("OnShowHighScores", &TestSceneuGUI::OnShowHighScores);
    s.method("OnSubmitScore", &TestSceneuGUI::OnSubmitScore);
}
DW_REGISTER(TestSceneuGUI);

}  // namespace dw
