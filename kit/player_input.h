#pragma once
// Drives the player's character from the touch-input layer: move with the axes
// "Horizontal"/"Vertical" or the keys w/a/s/d (relative to the facing), turn
// with "Mouse X", fire with mouse button 0 or "space", switch weapon with the
// keys "1", "2", "3".
#include "engine/core/component.h"
#include "kit/link.h"

namespace dw::kit {

class Arsenal;
class Character;

class PlayerInput : public Component {
    DW_COMPONENT(PlayerInput)
public:
    float turnSensitivity = 3.0f;   // degrees per unit of "Mouse X"
    static void describe(ScriptInfo<PlayerInput>& s);
    void start() override;
    void update() override;
private:
    Link<Character> self_;
    Link<Arsenal> arsenal_;
};

}  // namespace dw::kit
