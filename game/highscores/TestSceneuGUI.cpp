#include "game/highscores/TestSceneuGUI.h"

#include "engine/data/store.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

void TestSceneuGUI::update() {
    Score = store().get(keys::scoreAuto);
    Extra = store().get(keys::hero);
}

void TestSceneuGUI::OnShowHighScores() {
    // Zeros replace any scores left from an earlier submit.
    store().set(keys::CurrentScore, 0);
    store().set(keys::CurrentScore2, 0);
    loadScene(scenes::rank);
}

void TestSceneuGUI::OnSubmitScore() {
    store().set(keys::CurrentScore, Score);
    store().set(keys::CurrentScore2, Extra);
    loadScene(scenes::rank);
}

void TestSceneuGUI::describe(ScriptInfo<TestSceneuGUI>& s) {
    DW_FIELDS(s, Score, Extra);
    DW_METHODS(s, OnShowHighScores, OnSubmitScore);
}
DW_REGISTER(TestSceneuGUI);

}  // namespace dw::game
