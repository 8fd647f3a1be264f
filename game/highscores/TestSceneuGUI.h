#pragma once
// A test screen that hands a score to the score board without playing a match.
#include "engine/core/component.h"

namespace dw::game {

class TestSceneuGUI : public Script {
    DW_COMPONENT(TestSceneuGUI)
public:
    int Score = 0;
    int Extra = 0;
    void update() override;
    void OnShowHighScores();
    void OnSubmitScore();
    static void describe(ScriptInfo<TestSceneuGUI>& s);
};

}  // namespace dw::game
