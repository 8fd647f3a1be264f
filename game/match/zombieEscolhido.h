#pragma once
// On an opponent template: each copy shows one body picked at random and, 0.2 s
// after it starts, stores the alive count it read at start plus one. Copies that
// start in the same frame read the same count, so such a batch adds exactly one.
#include <vector>

#include "engine/core/engine.h"

namespace dw::game {

class zombieEscolhido : public dw::Script {
    DW_COMPONENT(zombieEscolhido)
public:
    std::vector<dw::ObjRef> zombie;  // alternative bodies, inactive in the template
    int escolha = 0;                 // body shown
    int totalalive = 0;              // "totalalive" as read at start
    int quantd = 0;                  // how many of the bodies may be chosen

    void start() override;
    static void describe(dw::ScriptInfo<zombieEscolhido>& s);

private:
    dw::Routine somando1();
};

}  // namespace dw::game
