#include "game/match/AutoPilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "game/state/keys.h"
#include "kit/kit.h"

namespace dw::game {

using dw::kit::Arsenal;
using dw::kit::Character;
using dw::kit::World;

void AutoPilot::describe(dw::ScriptInfo<AutoPilot>& s) {
    DW_FIELDS(s, healBelow, houseStay, prizeRange, guardDistance, heals);
    DW_METHODS(s, release);
}
DW_REGISTER(AutoPilot);

std::vector<AutoPilot*>& AutoPilot::live() {
    static std::vector<AutoPilot*> v;
    return v;
}

void AutoPilot::start() {
    self_ = object()->getComponent<Character>();
    arsenal_ = object()->getComponent<Arsenal>();
    input_ = object()->getComponent<dw::kit::PlayerInput>();
    live().push_back(this);
    nextHouse_ = engine().time() + houseStay;
}

void AutoPilot::onDestroy() {
    auto& v = live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// update() switches the input off whenever it runs, so released_ has to be set for the input to
// stay on. stop() ends the move the pilot last ordered.
void AutoPilot::release() {
    released_ = true;
    enabled = false;
    if (input_) input_->enabled = true;
    if (self_) self_->stop();
}

void AutoPilot::chooseWeapon(float enemyDistance) {
    if (!arsenal_) return;
    // The strongest weapon (damage × rate) that reaches the enemy.
    int best = -1;
    float bestValue = -1;
    for (size_t i = 0; i < arsenal_->weapons.size(); ++i) {
        auto* w = arsenal_->weapons[i].get();
        if (!w) continue;
        // A melee reach is stretched by the body's radius and 0.4: range 1.5 with radius 0.5
        // reaches 2.4.
        float reach = w->melee() ? w->range + self_->radius + 0.4f : w->range;
        if (enemyDistance > reach) continue;
        float v = w->damage * w->rate;
        // Damage 10 at rate 3 scores 30 and beats damage 25 at rate 1. On a tie the earlier slot
        // stays.
        if (v > bestValue) { bestValue = v; best = static_cast<int>(i); }
    }
    if (best < 0) {
        // Nothing reaches: hold the longest-reaching gun.
        float far = -1;
        // Melee weapons are passed over here. With no gun at all, best stays -1 and nothing is
        // equipped.
        for (size_t i = 0; i < arsenal_->weapons.size(); ++i)
            if (auto* w = arsenal_->weapons[i].get(); w && !w->melee() && w->range > far) {
                far = w->range;
                best = static_cast<int>(i);
            }
    }
    if (best >= 0) arsenal_->equip(best);
}

double AutoPilot::now() const { return engine().time(); }

// Relies on update() having checked self_. The enemy is chosen anew on each call, the prize only
// when its own timer has run out.
void AutoPilot::think() {
    Character& me = *self_;
    World* w = me.world();
    if (!w) return;
    float sight = 0;
    if (arsenal_)
        for (auto& r : arsenal_->weapons)
            if (auto* wp = r.get()) sight = std::max(sight, wp->melee() ? wp->range + 1.0f : wp->range);
    // Enemies a little beyond reach are worth walking to; with no house of
    // its own to guard (the battle match) the bot hunts at any distance.
    bool guarding = false;
    for (const auto& en : w->structures()) guarding |= en.side == me.side();
    // With a house to guard, a sight of 8 searches 15, since 1.5 × 8 = 12 is under the floor; a
    // sight of 20 searches 30.
    Character* e = w->nearestHostile(me, guarding ? std::max(sight * 1.5f, 15.0f) : 1e6f, false);
    enemy_ = e;
    // Kept beside the character link so that update() can see whether the enemy's object still
    // exists.
    enemyObj_ = e ? e->object() : nullptr;

    // The nearest prize not yet walked through (the scene is scanned twice a
    // second, comparing component types by identity, not by name).
    if (now() < nextPrizeScan_) return;
    nextPrizeScan_ = now() + 0.5;
    prize_ = nullptr;
    static const dw::ComponentType* prizeType = dw::ComponentRegistry::instance().find("premio");
    if (!prizeType) return;
    // Distances are compared squared and over the ground only. Starting from the squared range
    // makes it the cutoff: 80 gives 6400.
    float best = prizeRange * prizeRange;
    dw::Vec3 p = me.position();
    for (auto& so : scene().objects()) {
        dw::SceneObject* o = so.get();
        if (!o->activeInHierarchy() || o->destroyPending()) continue;
        bool isPrize = false;
        for (auto& c : o->components()) isPrize |= &c->type() == prizeType;
        if (!isPrize) continue;
        // A prize can stay in the scene after the bot reaches it; without this test it would be
        // picked again as the nearest.
        if (std::find(visited_.begin(), visited_.end(), dw::ObjRef(o)) != visited_.end()) continue;
        dw::Vec3 d = o->position() - p;
        float d2 = d.x * d.x + d.z * d.z;
        if (d2 < best) { best = d2; prize_ = o; }
    }
    // References to objects that are gone test as null; dropping them keeps the list from growing.
    visited_.erase(std::remove_if(visited_.begin(), visited_.end(), [](const dw::ObjRef& r) { return !r; }),
                   visited_.end());
}

void AutoPilot::update() {
    if (released_ || !self_ || !self_->alive) return;
    if (input_ && input_->enabled) input_->enabled = false;  // the pilot has the hero now
    Character& me = *self_;
    double now = engine().time();
    if (now >= nextThink_) {
        nextThink_ = now + 0.2;
        think();
    }

    // Heal when low, through the same key the player uses.
    if (dw::kit::Health* h = me.health(); h && h->fraction() < healBelow && now >= nextHeal_ &&
                                         store().get(dw::keys::saude) >= 1) {
        wantsHeal_ = true;
        // Holds back further requests for 8 seconds, even if health stays low.
        nextHeal_ = now + 8.0;
    }

    dw::Vec3 p = me.position();
    // The enemy can vanish or stop being targetable between two calls of think(), so it is checked
    // again every frame.
    Character* e = enemyObj_ ? enemy_.get() : nullptr;
    if (e && !e->targetable()) e = nullptr;
    if (e) {
        dw::Vec3 to = e->position() - p;
        to.y = 0;
        float dist = std::sqrt(to.x * to.x + to.z * to.z);
        chooseWeapon(dist);
        me.faceTowards(to);
        if (arsenal_ && arsenal_->inReach(*e)) {
            me.stop();
            // Fire once the body faces the enemy closely enough.
            float fx = me.facing().x, fz = me.facing().z;
            // With a unit facing vector the quotient is the cosine of the angle to the enemy, and
            // 0.97 is about 14 degrees. The first test avoids dividing by a distance near zero.
            if (dist < 1e-3f || (fx * to.x + fz * to.z) / dist > 0.97f) arsenal_->attack(to, e);
        } else {
            me.setMove(to.normalized());
        }
        // An enemy takes up the whole frame, whether attacked or approached, so prizes and houses
        // wait.
        return;
    }
    if (dw::SceneObject* pz = prize_.get()) {
        dw::Vec3 to = pz->position() - p;
        to.y = 0;
        if (to.x * to.x + to.z * to.z < 0.5f * 0.5f) {
            visited_.push_back(prize_);
            prize_ = nullptr;
            me.stop();
        } else {
            me.faceTowards(to);
            me.setMove(to.normalized());
        }
        return;
    }
    // Keep watch by the own side's houses, one after the other.
    World* w = me.world();
    if (!w) return;
    const auto& houses = w->structures();
    int mine = 0;
    for (const auto& en : houses) mine += en.side == me.side() ? 1 : 0;
    // This return also keeps house_ % mine from dividing by zero.
    if (mine == 0) {
        me.stop();
        return;
    }
    if (now >= nextHouse_) {
        nextHouse_ = now + houseStay;
        ++house_;
    }
    // k counts only the side's own houses: with house_ = 4 and three of them, want is 1, the
    // second in the list. The count is fresh each frame, so losing a house changes the turn but
    // leaves no gap.
    int want = house_ % mine, k = 0;
    for (const auto& en : houses) {
        if (en.side != me.side()) continue;
        if (k++ != want) continue;
        dw::Vec3 to{en.x - p.x, 0, en.z - p.z};
        float d = std::sqrt(to.x * to.x + to.z * to.z);
        // Measured from centre to centre: radii of 4 and 0.5 with a guard distance of 3 stop the
        // bot at 7.5.
        float stand = en.radius + me.radius + guardDistance;
        if (d > stand) {
            me.faceTowards(to);
            me.setMove(to / d);
        } else {
            me.stop();
        }
        break;
    }
}

void AutoPilot::beforeFrame(dw::Engine& e) {
    dw::Scene* s = e.scene();
    if (!s) return;
    for (AutoPilot* a : live()) {
        if (a->object()->scene() != s || !a->wantsHeal_) continue;
        // Cleared before the key is sent, so one request gives one press.
        a->wantsHeal_ = false;
        ++a->heals;
        e.input().keyDown("h");
        e.input().keyUp("h");
    }
}

AutoPilot* AutoPilot::attach(dw::Engine& e) {
    dw::Scene* s = e.scene();
    if (!s) return nullptr;
    for (AutoPilot* a : live())
        if (a->object()->scene() == s && a->object()->activeInHierarchy() && !a->released_) return a;
    for (dw::SceneObject* o : s->findAllWithTag("Player")) {
        if (!o->getComponent<Character>()) continue;
        // Takes back a released pilot, or finds one whose start() has not yet put it in live(),
        // instead of adding a second.
        if (auto* a = o->getComponent<AutoPilot>()) {
            a->released_ = false;
            a->enabled = true;
            return a;
        }
        return o->addComponent<AutoPilot>();
    }
    return nullptr;
}

void AutoPilot::releaseAll(dw::Engine& e) {
    for (AutoPilot* a : live())
        if (a->object()->scene() == e.scene()) a->release();
}

}  // namespace dw::game
