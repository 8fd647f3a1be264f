#pragma once
// The game's display names: "User" or "Zombie" and a random number, by "modo".
#include "kit/name_label.h"

class KitNameLabel : public dw::kit::NameLabel {
public:
    int user = 0;
    int modo = 0;
    static void describe(dw::ScriptInfo<KitNameLabel>& s);
    void awake() override;
    void start() override;
};
DW_COMPONENT(KitNameLabel)
