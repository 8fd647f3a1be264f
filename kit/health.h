#pragma once
// Health points with a maximum and regeneration per second. The regeneration
// step (each frame, while the character is alive) clamps health to the maximum.
// A hit that takes health from above 0 to 0 or below calls the character's
// death entry; hits on a dead character are ignored.
#include "engine/core/component.h"
#include "kit/link.h"

namespace dw::kit {

class Character;

class Health : public Component {
    DW_COMPONENT(Health)
public:
    float health = 100.0f;
    float maxHealth = 100.0f;
    float regeneration = 0.0f;   // health points per second
    static void describe(ScriptInfo<Health>& s);

    void awake() override;
    void update() override;

    // Applies a hit; false when it was ignored (dead, or not a positive amount).
    bool takeDamage(float amount);
    bool isAlive() const;
    float fraction() const { return maxHealth > 0 ? health / maxHealth : 0.0f; }
    Character* character() const;
    int hitsTaken = 0;
    double lastHitTime = -1;  // engine time of the last hit taken; -1 = none

private:
    mutable Link<Character> character_;
    bool dead_ = false;  // used only without a Character
};

}  // namespace dw::kit
