#pragma once
// One global-rank row shown once, as the score board last published it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ui.h"

namespace dw::game {

class posicaoRank : public Script {
    DW_COMPONENT(posicaoRank)
public:
    int posicao = 1;
    std::string nomeglobal, scoreglobal;
    Ref<Text> nometx, scoretx;
    void awake() override;
    static void describe(ScriptInfo<posicaoRank>& s);
};

}  // namespace dw::game
