#include "kit/enemy_behaviour.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "kit/weapons.h"
#include "kit/world.h"

namespace dw::kit {

void EnemyBehaviour::describe(ScriptInfo<EnemyBehaviour>& s) {
    DW_FIELDS(s, mode, leader, leaderTag, followDistance, thinkInterval, sightRange);
}
DW_REGISTER(EnemyBehaviour);

void EnemyBehaviour::start() {
    self_ = object()->getComponent<Character>();
    arsenal_ = object()->getComponent<Arsenal>();
    // Spread the thinking of many characters over the interval.
    uint32_t t = self_ ? self_->ticket() : 0;
    // With an interval of 0.25 s, ticket 5 first thinks 0.25 * 5 / 8, about 0.16 s, from now.
    nextThink_ = engine().time() + thinkInterval * static_cast<float>(t % 8) / 8.0f;
}

void EnemyBehaviour::think() {
    Character& me = *self_;
    World* w = me.world();
    if (!w) return;
    float range = sightRange;
    if (mode == BehaviourMode::Escort) {
        // Escorts engage only what their weapon reaches.
        range = arsenal_ ? arsenal_->reach() + w->maxMoverRadius() : 0;
        // A set leader wins; otherwise the one found by tag is kept until it goes inactive.
        if (leader) leaderObj_ = leader;
        else if (!leaderObj_ || !leaderObj_->activeInHierarchy()) {
            SceneObject* l = scene().findWithTag(leaderTag);
            // Its own object may carry the tag, and following itself is ruled out here.
            leaderObj_ = (l && l != object()) ? l : nullptr;
        }
    }
    reach_ = arsenal_ ? arsenal_->reach() : 0;
    Character* t = w->nearestHostile(me, range, mode == BehaviourMode::Raider);
    target_ = t;
    targetObj_ = t ? t->object() : nullptr;
}

void EnemyBehaviour::update() {
    if (!self_ || !self_->alive) return;
    Character& me = *self_;
    double now = me.cachedEngine().time();
    if (now >= nextThink_) {
        think();
        nextThink_ = now + thinkInterval;
    }
    Character* t = target();
    // A target can become untargetable between two thinks; it is dropped at once, and the next
    // think chooses again.
    if (t && !t->targetable()) {
        target_ = nullptr;
        targetObj_ = nullptr;
        t = nullptr;
    }
    Vec3 p = me.position();
    if (mode == BehaviourMode::Escort) {
        // Follow the leader; shoot what is in reach.
        Vec3 toLeader;
        bool follow = false;
        if (SceneObject* l = leaderObj_.get()) {
            toLeader = l->position() - p;
            toLeader.y = 0;
            follow = toLeader.lengthSquared() > followDistance * followDistance;
        }
        if (follow) {
            me.setMove(toLeader.normalized());
            me.faceTowards(toLeader);
        } else {
            me.stop();
        }
        bool engaging = t && arsenal_ && arsenal_->inReach(*t);
        me.setAiming(engaging);
        if (engaging) {
            Vec3 aim = (t->position() - p);
            // While following, the body keeps facing the leader even as it attacks.
            if (!follow) me.faceTowards(aim);
            aim.y = 0;
            arsenal_->attack(aim, t);
        }
        return;
    }
    if (!t) {
        me.stop();
        me.setAiming(false);
        return;
    }
    Vec3 to = t->position() - p;
    to.y = 0;
    // reach_ dates from the last think, so a weapon switch counts here only after the next one.
    float reach = reach_ + t->radius;
    // Steering is refreshed ten times a second: plenty for walking bodies.
    bool steer = now >= nextSteer_;
    if (steer) nextSteer_ = now + 0.1;
    bool engaging = arsenal_ && to.x * to.x + to.z * to.z <= reach * reach;
    me.setAiming(engaging);
    if (engaging) {
        me.stop();
        if (steer) me.faceTowards(to);
        if (arsenal_->ready()) arsenal_->attack(to, t);
    } else if (steer || me.moveInput().lengthSquared() == 0) {
        // A standing character sets off at once instead of waiting up to 0.1 s for the next
        // steering tick.
        me.faceTowards(to);
        me.setMove(to.normalized());
    }
}

}  // namespace dw::kit
