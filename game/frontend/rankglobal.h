#pragma once
// The hero number of one global place, as the score tables keep it.
#include "engine/core/component.h"

namespace dw::game {

class rankglobal : public Script {
    DW_COMPONENT(rankglobal)
public:
    int lugar = 1;
    int extra = 0;
    void update() override;
    static void describe(ScriptInfo<rankglobal>& s);
};

}  // namespace dw::game
