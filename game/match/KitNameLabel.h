#pragma once
// The game's display names: "User" or "Zombie" and a random number, by "modo".
#include "kit/name_label.h"

namespace dw::game {

class KitNameLabel : public dw::kit::NameLabel {
    DW_COMPONENT(KitNameLabel)
public:
    int user = 0;
    int modo = 0;
    static void describe(dw::ScriptInfo<KitNameLabel>& s);
    void awake() override;
    void start() override;
};

}  // namespace dw::game
