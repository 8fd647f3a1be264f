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
    // The character's speed (its roster figure) times this, set once at
    // start: a hero crosses a match's yard in seconds, and the heroes keep the
    // ratios of their figures.
    float speedScale = 1.0f;
    // Aim assist, while the input layer asks for it (aiming by finger): within
    // `assistCone` degrees either side of the facing and `assistRange` metres,
    // the nearest hostile in plain sight pulls the aim towards it at
    // `assistPull` degrees a second, and turning slows to `assistSlow` of its
    // speed while the aim is within a few degrees of it.
    float assistCone = 12.0f;
    float assistRange = 30.0f;
    float assistPull = 40.0f;
    float assistSlow = 0.55f;
    static void describe(ScriptInfo<PlayerInput>& s);
    void start() override;
    void update() override;
    // The hostile that the aim assist would follow now (null: none in the cone, in sight).
    Character* assistTarget() const;
private:
    float assistAngle(const Character& target) const;
    Link<Character> self_;
    Link<Arsenal> arsenal_;
};

}  // namespace dw::kit
