#include "kit/character.h"

#include <algorithm>
#include <cmath>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "kit/actor.h"
#include "kit/health.h"
#include "kit/world.h"

namespace dw::kit {

void Character::describe(ScriptInfo<Character>& s) {
    s.field("gravity", &Character::gravity);
    s.field("moveSpeed", &Character::moveSpeed);
    s.field("turnSpeed", &Character::turnSpeed);
    s.field("radius", &Character::radius);
    s.field("height", &Character::height);
    s.field("groundY", &Character::groundY);
    s.field("structure", &Character::structure);
    s.field("alive", &Character::alive);
    s.field("deathClip", &Character::deathClip);
}
DW_REGISTER(Character);

namespace {
float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}
}  // namespace

void Character::link() {
    linked_ = true;
    actor_ = object()->getComponent<Actor>();
    health_ = object()->getComponent<Health>();
    listeners_.items.clear();
    for (auto& c : object()->components()) {
        if (auto* l = dynamic_cast<DeathListener*>(c.get())) listeners_.items.push_back(l);
    }
}

void Character::awake() {
    yaw_ = wantYaw_ = object()->eulerAngles().y;
    link();
}

void Character::start() {
    if (!linked_) link();
    World& w = World::of(scene());
    world_ = &w;
    worldObject_ = w.object();
    if (!registered_) {
        w.add(this);
        registered_ = true;
        ticket_ = w.ticket();
    }
}

void Character::onDestroy() {
    if (registered_ && worldObject_) world_->remove(this);
    registered_ = false;
}

World* Character::world() const { return worldObject_ ? world_.get() : nullptr; }

int Character::side() const { return actor_ ? actor_->side : 0; }

Vec3 Character::facing() const {
    float r = yaw_ * kDeg2Rad;
    return {std::sin(r), 0, std::cos(r)};
}

void Character::setMove(Vec3 dir) {
    dir.y = 0;
    float l2 = dir.lengthSquared();
    move_ = l2 > 1.0f ? dir / std::sqrt(l2) : dir;
}

void Character::faceTowards(Vec3 dir) {
    if (dir.x * dir.x + dir.z * dir.z < 1e-8f) return;
    wantYaw_ = std::atan2(dir.x, dir.z) * kRad2Deg;
}

void Character::deathEntry() { handleDeath(); }

void Character::handleDeath() {
    if (!alive) return;
    alive = false;
    move_ = {};
    velocity_.x = velocity_.z = 0;
    for (DeathListener* l : listeners_.items) l->onCharacterDeath(*this);
    if (!deathClip.empty())
        if (auto* anim = object()->getComponentInChildren<Animation>(true)) anim->play(deathClip);
}

void Character::update() {
    if (structure) return;
    float dt = engine().deltaTime();
    if (dt <= 0) return;
    SceneObject* o = object();
    Vec3 p = o->position();
    if (alive) {
        // Turn towards the wanted facing, at most turnSpeed this frame.
        float diff = wrapDegrees(wantYaw_ - yaw_);
        float stepMax = turnSpeed * dt;
        yaw_ = std::fabs(diff) <= stepMax ? wantYaw_ : yaw_ + (diff > 0 ? stepMax : -stepMax);
        velocity_.x = move_.x * moveSpeed;
        velocity_.z = move_.z * moveSpeed;
        p.x += velocity_.x * dt;
        p.z += velocity_.z * dt;
    }
    // Gravity down to the flat ground.
    if (p.y > groundY || velocity_.y > 0) {
        velocity_.y -= gravity * dt;
        p.y += velocity_.y * dt;
    }
    if (p.y <= groundY) {
        p.y = groundY;
        velocity_.y = 0;
        grounded_ = true;
    } else {
        grounded_ = false;
    }
    if (alive && world()) {
        World& w = *world_;
        // Pushed apart from other bodies (half each way) and fully out of structures.
        Vec3 push;
        int pushes = 0;
        float reach = radius + w.maxMoverRadius();
        w.forMoversNear(p.x, p.z, reach, [&](const World::Entry& e) {
            if (e.c == this || pushes >= 8) return;
            float dx = p.x - e.x, dz = p.z - e.z;
            float rr = radius + e.radius;
            float d2 = dx * dx + dz * dz;
            if (d2 >= rr * rr) return;
            float d = std::sqrt(d2);
            float nx = 0, nz = 0, overlap = 0;
            if (d < 1e-4f) {  // on top of each other: split by registration order
                nx = ticket_ > e.c->ticket_ ? 1.0f : -1.0f;
                overlap = rr * 0.5f;
            } else {
                nx = dx / d;
                nz = dz / d;
                overlap = (rr - d) * 0.5f;
            }
            push.x += nx * overlap;
            push.z += nz * overlap;
            ++pushes;
        });
        for (const World::Entry& e : w.structures()) {
            float dx = p.x + push.x - e.x, dz = p.z + push.z - e.z;
            float rr = radius + e.radius;
            float d2 = dx * dx + dz * dz;
            if (d2 >= rr * rr) continue;
            float d = std::sqrt(d2);
            if (d < 1e-4f) { push.x += rr; continue; }
            push.x += dx / d * (rr - d);
            push.z += dz / d * (rr - d);
        }
        p.x += push.x;
        p.z += push.z;
    }
    o->setPosition(p);
    if (alive) o->setRotation(Quat::angleAxis(yaw_, Vec3::up()));
}

}  // namespace dw::kit
