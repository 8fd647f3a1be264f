#include "kit/weapons.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"
#include "kit/character.h"
#include "kit/health.h"
#include "kit/world.h"

namespace dw::kit {

void Weapon::describe(ScriptInfo<Weapon>& s) {
    DW_FIELDS(s, kind, damage, range, rate);
}
DW_REGISTER(Weapon);

void Arsenal::describe(ScriptInfo<Arsenal>& s) {
    DW_FIELDS(s, weapons, current, aimHeight);
}
DW_REGISTER(Arsenal);

void Arsenal::awake() {
    engine_ = &object()->engine();
    owner_ = object()->getComponent<Character>();
    show();
}

void Arsenal::start() {
    if (!owner_) owner_ = object()->getComponent<Character>();
}

Character* Arsenal::owner() const {
    if (!owner_) owner_ = object()->getComponent<Character>();
    return owner_.get();
}

double Arsenal::now() const {
    if (!engine_) return object()->engine().time();
    return engine_->time();
}

void Arsenal::show() {
    for (size_t i = 0; i < weapons.size(); ++i)
        if (Weapon* w = weapons[i].get()) w->object()->setActive(static_cast<int>(i) == current);
    // ready() and reach() test held_ first, so it has to be refreshed whenever the index changes
    // through equip().
    held_ = weapon();
}

void Arsenal::equip(int i) {
    // Index -1 is allowed and hides all models. The attack wait is left alone, so switching
    // weapons does not shorten it.
    if (i < -1 || i >= static_cast<int>(weapons.size()) || i == current) return;
    current = i;
    show();
}

Weapon* Arsenal::weapon() const {
    if (current < 0 || current >= static_cast<int>(weapons.size())) return nullptr;
    return weapons[static_cast<size_t>(current)].get();
}


float Arsenal::reach() const {
    Weapon* w = held_ ? weapon() : nullptr;
    if (!w) return 0;
    Character* c = owner();
    // Melee range starts at the body's edge, so the owner's radius is added: 2.0 with a radius of
    // 0.4 reaches 2.4 from the centre. Gun range is used as it is.
    return w->melee() ? w->range + (c ? c->radius : 0) : w->range;
}

bool Arsenal::inReach(const Character& target) const {
    Character* c = owner();
    if (!c || !weapon()) return false;
    Vec3 d = target.position() - c->position();
    // Height is left out, so a target above or below counts by its ground distance.
    float dist = std::sqrt(d.x * d.x + d.z * d.z);
    return dist <= reach() + target.radius;
}

bool Arsenal::attack(Vec3 dir, Character* target) {
    Weapon* w = weapon();
    Character* self = owner();
    if (!w || !self || !self->alive || !ready()) return false;
    Engine& e = object()->engine();
    // The wait starts before the outcome is known, so misses cost it too. A rate of 4 gives 0.25
    // s; a rate of zero or less gives 1 s.
    nextAttack_ = e.time() + (w->rate > 0 ? 1.0 / w->rate : 1.0);
    ++shots;
    const Vec3 chest = self->position() + Vec3{0, aimHeight, 0};
    auto ended = [&](Vec3 to, ShotEnd how) {
        last_ = {e.time(), chest, to, how};
    };
    if (w->melee()) {
        // A passed target is struck without a facing test; if it fails any of these checks, the
        // search below replaces it.
        if (!target || !target->targetable() || !self->isHostileTo(*target) || !inReach(*target)) {
            // The nearest enemy in reach, in front of the body.
            target = nullptr;
            World* world = self->world();
            if (!world) {
                ended(chest + self->facing() * reach(), ShotEnd::Missed);
                return false;
            }
            Vec3 p = self->position();
            Vec3 f = self->facing();
            float best = 1e30f;
            // Each candidate's own radius extends the reach, so the search circle must allow for
            // the largest mover.
            float r = reach() + world->maxMoverRadius();
            auto consider = [&](const World::Entry& en) {
                if (en.c == self || en.side == self->side()) return true;
                float dx = en.x - p.x, dz = en.z - p.z;
                float d2 = dx * dx + dz * dz;
                float lim = reach() + en.radius;
                if (d2 > lim * lim || d2 >= best) return true;
                float d = std::sqrt(d2);
                // Both vectors are flat, so this is the cosine of the angle to the facing: below
                // 0.3, more than about 72 degrees off, is not in front. Nearly coincident centres
                // skip the test, which also avoids dividing by zero.
                if (d > 1e-3f && (dx * f.x + dz * f.z) / d < 0.3f) return true;
                best = d2;
                target = en.c;
                return true;
            };
            world->forMoversNear(p.x, p.z, r, consider);
            // Structures go through the same test and share best, so one wins only when its centre
            // is nearer than that of any mover accepted so far.
            for (const World::Entry& en : world->structures()) consider(en);
            if (!target || !target->targetable()) {
                ended(chest + f * reach(), ShotEnd::Missed);  // a swing at the air
                return false;
            }
        }
        Vec3 struck = target->position() + Vec3{0, aimHeight, 0};
        if (Health* h = target->health(); h && h->takeDamage(w->damage)) {
            ++hits;
            ended(struck, ShotEnd::Hit);
            return true;
        }
        // Reached when the target has no Health or its takeDamage() refused the hit.
        ended(struck, ShotEnd::Blocked);
        return false;
    }
    // Guns: a hit-scan ray from the chest. Allies and dead bodies do not block it
    // (the ray goes on past them); anything else that is not an enemy stops it.
    Vec3 from = chest;
    // A zero vector cannot be normalized, so the shot follows the facing instead.
    if (dir.lengthSquared() < 1e-8f) dir = self->facing();
    dir = dir.normalized();
    World* world = self->world();
    float left = w->range;
    const SceneObject* ignore = self->object();
    // At most four rays are cast, so a shot passes no more than four bodies.
    for (int pass = 0; pass < 4 && left > 0; ++pass) {
        auto hit = e.physics().raycast(*object()->scene(), Ray{from, dir}, left, false, ignore);
        if (!hit) {
            ended(from + dir * left, ShotEnd::Missed);
            return false;
        }
        // Without a world no collider can be matched to a character, and whatever the ray meets
        // stops it.
        Character* victim = world ? world->characterOf(hit->collider->object()) : nullptr;
        if (!victim) {
            ended(hit->point, ShotEnd::Blocked);
            return false;
        }
        if (victim->targetable() && self->isHostileTo(*victim)) {
            if (Health* h = victim->health(); h && h->takeDamage(w->damage)) {
                ++hits;
                ended(hit->point, ShotEnd::Hit);
                return true;
            }
            ended(hit->point, ShotEnd::Blocked);
            return false;
        }
        // Restarts beyond the body: with radius 0.4 the skip is 0.85, so a hit at 5 of 20 leaves
        // 14.15.
        float skip = 2.0f * victim->radius + 0.05f;
        from = hit->point + dir * skip;
        left -= hit->distance + skip;
        ignore = victim->object();
    }
    // The last skip can overshoot the range; the clamp keeps the end point from falling behind
    // from.
    ended(from + dir * std::max(left, 0.0f), ShotEnd::Missed);
    return false;
}

}  // namespace dw::kit
