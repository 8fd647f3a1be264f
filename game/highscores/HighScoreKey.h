#pragma once
// One key of the 3D keyboard: dips when pressed and rises again 0.1 s later.
#include "engine/core/component.h"

namespace dw::game {

class HighScoreKey : public Script {
    DW_COMPONENT(HighScoreKey)
public:
    Vec3 StartPos;
    float uptime = 0.0f;
    bool hit = false;

    void awake() override;
    void update() override;
    void HitKey();  // the press message; the hit normal is not needed
    static void describe(ScriptInfo<HighScoreKey>& s);
};

}  // namespace dw::game
