#pragma once
// One global-rank row that follows the score board's keys every frame.
#include <string>

#include "engine/component.h"
#include "engine/ui.h"

namespace dw {

class uirank : public Script {
public:
    int lugar = 1;
    std::string name1, score1;
    Ref<Text> nametx, scoretx;
    void update() override;
    static void describe(ScriptInfo<uirank>& s);
};

}  // namespace dw
DW_COMPONENT_NAMED(dw::uirank, "uirank")
