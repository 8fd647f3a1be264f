#pragma once
// The first-run grant: on a fresh install (the main menu never reached) the
// player gets level 1, hero 1, and heroes 1 to 3 owned.
#include "engine/core/engine.h"

namespace dw::game {

class rsetar : public dw::Script {
    DW_COMPONENT(rsetar)
public:
    int tutorial = 0;  // "tutorial" as read at start
    void start() override;
    static void describe(dw::ScriptInfo<rsetar>& s);
};

}  // namespace dw::game
