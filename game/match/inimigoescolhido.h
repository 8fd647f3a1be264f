#pragma once
// On an opponent template: each copy shows one body picked at random and the
// mask with the same index.
#include <vector>

#include "engine/core/engine.h"

namespace dw::game {

class inimigoescolhido : public dw::Script {
    DW_COMPONENT(inimigoescolhido)
public:
    std::vector<dw::ObjRef> inimigo;   // alternative bodies
    std::vector<dw::ObjRef> mascaras;  // masks, indexed like the bodies
    int escolha = 0;                   // body and mask shown
    int escolha2 = 0;                  // a second draw; shows nothing
    int quantd2 = 0;
    int totalalive = 0;                // copy of "totalalive", refreshed each frame
    int quantd = 0;                    // how many bodies may be chosen

    void start() override;
    void update() override;
    static void describe(dw::ScriptInfo<inimigoescolhido>& s);
};

}  // namespace dw::game
