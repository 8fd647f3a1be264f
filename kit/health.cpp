#include "kit/health.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "kit/character.h"

namespace dw::kit {

void Health::describe(ScriptInfo<Health>& s) {
    DW_FIELDS(s, health, maxHealth, regeneration);
}
DW_REGISTER(Health);

void Health::awake() { character_ = object()->getComponent<Character>(); }

Character* Health::character() const {
    // Looked up on demand, so calls made before awake() also work.
    if (!character_) character_ = object()->getComponent<Character>();
    return character_.get();
}

bool Health::isAlive() const {
    Character* c = character();
    return c ? c->alive : !dead_;
}

void Health::update() {
    Character* c = character();
    if (c ? !c->alive : dead_) return;
    health += regeneration * (c ? c->cachedEngine() : engine()).deltaTime();
    if (health > maxHealth) health = maxHealth;
}

bool Health::takeDamage(float amount) {
    // Written as a negation so that NaN is refused too.
    if (!(amount > 0) || !isAlive()) return false;
    float before = health;
    health -= amount;
    ++hitsTaken;
    Character* c = character();
    lastHitTime = (c ? c->cachedEngine() : engine()).time();
    // Only the crossing counts: 10 points hit by 15 become -5 and trigger death once.
    if (before > 0 && health <= 0) {
        if (c) c->deathEntry();
        else dead_ = true;
    }
    return true;
}

}  // namespace dw::kit
