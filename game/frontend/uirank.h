#pragma once
// One global-rank row that follows the score board's keys every frame.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ui.h"

namespace dw::game {

class uirank : public Script {
    DW_COMPONENT(uirank)
public:
    int lugar = 1;
    std::string name1, score1;
    Ref<Text> nametx, scoretx;
    void update() override;
    static void describe(ScriptInfo<uirank>& s);
};

}  // namespace dw::game
