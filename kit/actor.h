#pragma once
// The side a character fights on: different side numbers are enemies, equal
// ones allies. Games may set the side in their own creation step before the
// kit's set-up (call Actor::awake() after).
#include "engine/core/component.h"

namespace dw::kit {

class Actor : public Component {
    DW_COMPONENT(Actor)
public:
    int side = 0;
    static void describe(ScriptInfo<Actor>& s);
    void awake() override;
    bool isEnemyOf(const Actor& o) const { return side != o.side; }
    // The side as it was when the kit set the actor up.
    int sideAtSetup() const { return setupSide_; }
private:
    int setupSide_ = 0;
};

}  // namespace dw::kit
