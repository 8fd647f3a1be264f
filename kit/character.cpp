#include "kit/character.h"

#include <algorithm>
#include <cmath>

#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"
#include "kit/actor.h"
#include "kit/health.h"
#include "kit/name_label.h"
#include "kit/player_input.h"
#include "kit/weapons.h"
#include "kit/world.h"

namespace dw::kit {

void Character::describe(ScriptInfo<Character>& s) {
    DW_FIELDS(s, gravity, moveSpeed, turnSpeed, radius, height, groundY, structure, alive, deathClip, seed);
}
DW_REGISTER(Character);

namespace {
float wrapDegrees(float a) {
    // Brings large angles near first, so the loops below take one step at most; subtracting 360
    // from a huge float might not change it and would never end.
    if (a > 540.0f || a < -540.0f) a = std::fmod(a, 360.0f);
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}
}  // namespace

void Character::link() {
    linked_ = true;
    actor_ = object()->getComponent<Actor>();
    health_ = object()->getComponent<Health>();
    // Clearing first lets link() run again without telling a listener twice. The list is a
    // snapshot: a listener added later is not told of the death.
    listeners_.items.clear();
    for (auto& c : object()->components()) {
        if (auto* l = dynamic_cast<DeathListener*>(c.get())) listeners_.items.push_back(l);
    }
}

void Character::awake() {
    engine_ = &engine();
    yaw_ = wantYaw_ = object()->eulerAngles().y;
    // Marking the starting yaw as applied keeps update() from rewriting the object's rotation
    // before the first turn.
    appliedYaw_ = yaw_;
    link();
}

void Character::start() {
    if (!linked_) link();
    if (!engine_) engine_ = &engine();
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
    // The world's object may go first, so world_ is used only while worldObject_ still holds.
    if (registered_ && worldObject_) world_->remove(this);
    registered_ = false;
}

World* Character::world() const { return worldObject_ ? world_.get() : nullptr; }


Vec3 Character::facing() const {
    if (facingYaw_ != yaw_) {
        float r = yaw_ * kDeg2Rad;
        facing_ = {std::sin(r), 0, std::cos(r)};
        facingYaw_ = yaw_;
    }
    return facing_;
}

void Character::setMove(Vec3 dir) {
    dir.y = 0;
    float l2 = dir.lengthSquared();
    // Only longer input is cut to length 1, so half input still walks at half speed: (3, 0, 4)
    // becomes (0.6, 0, 0.8).
    move_ = l2 > 1.0f ? dir / std::sqrt(l2) : dir;
}

void Character::faceTowards(Vec3 dir) {
    float l2 = dir.x * dir.x + dir.z * dir.z;
    if (l2 < 1e-8f) return;
    // Most calls repeat nearly the same direction: skip the angle then.
    float inv = 1.0f / std::sqrt(l2);
    float nx = dir.x * inv, nz = dir.z * inv;
    // The limit is about 0.26 degrees. setYaw() zeroes wantDir_, making this product 0, so the
    // next call sets the wanted yaw afresh.
    if (nx * wantDir_.x + nz * wantDir_.z > 0.99999f) return;
    wantDir_ = {nx, 0, nz};
    wantYaw_ = std::atan2(nx, nz) * kRad2Deg;
}

void Character::deathEntry() { handleDeath(); }

void Character::handleDeath() {
    if (!alive) return;
    // Cleared before the listeners run, so one that leads back here stops at the check above.
    alive = false;
    move_ = {};
    velocity_.x = velocity_.z = 0;
    for (DeathListener* l : listeners_.items) l->onCharacterDeath(*this);
    if (!deathClip.empty())
        if (auto* anim = object()->getComponentInChildren<Animation>(true)) anim->play(deathClip);
}

void Character::present(CharacterView& v) const {
    SceneObject* o = object();
    Presented& p = presented_;
    // Looked up once, and an absent component is remembered as absent; one added after the first
    // call goes unnoticed.
    if (!p.found) {
        p.label = o->getComponent<NameLabel>();
        p.arsenal = o->getComponent<Arsenal>();
        p.player = o->getComponent<PlayerInput>() != nullptr;
        p.found = true;
    }
    if (p.label) v.name = p.label->displayName;
    else v.name.clear();
    // Falls back to a direct lookup so that presenting before link() has run still finds the side;
    // Health below does the same.
    Actor* a = actor_ ? actor_.get() : o->getComponent<Actor>();
    v.hasSide = a != nullptr;
    v.side = a ? a->side : 0;
    v.player = p.player;
    v.structure = structure;

    v.position = o->position();
    v.height = height;
    v.radius = radius;
    v.yaw = yaw_;
    float r = yaw_ * kDeg2Rad;  // not facing(): presenting leaves even its cache alone
    v.facing = {std::sin(r), 0, std::cos(r)};
    v.velocity = velocity_;
    v.speed = std::sqrt(velocity_.x * velocity_.x + velocity_.z * velocity_.z);
    v.moveSpeed = moveSpeed;
    v.grounded = grounded_ || structure;

    const Health* h = health_ ? health_.get() : o->getComponent<Health>();
    v.health = h ? h->health : 0.0f;
    v.maxHealth = h ? h->maxHealth : 0.0f;
    v.hitsTaken = h ? h->hitsTaken : 0;
    v.lastHitTime = h ? h->lastHitTime : -1.0;
    v.dead = !alive;

    const Arsenal* ar = p.arsenal;
    const Weapon* w = ar ? ar->weapon() : nullptr;
    v.weapon = w ? static_cast<HeldWeapon>(w->kind) : HeldWeapon::None;  // the same three kinds, in order
    v.aiming = aiming_ && alive;
    Arsenal::Attack last = ar ? ar->lastAttack() : Arsenal::Attack{};
    v.shots = ar ? ar->shots : 0;
    v.lastShotTime = last.time;
    v.shotFrom = last.from;
    v.shotTo = last.to;
    v.shotEnd = last.end;
}

void Character::update() {
    if (structure) return;
    Engine& eng = *engine_;
    float dt = eng.deltaTime();
    if (dt <= 0) return;
    SceneObject* o = object();
    Vec3 p = o->position();
    if (alive) {
        // Turn towards the wanted facing, at most turnSpeed this frame.
        float diff = wrapDegrees(wantYaw_ - yaw_);
        float stepMax = turnSpeed * dt;
        if (std::fabs(diff) <= stepMax) yaw_ = wantYaw_;
        else yaw_ = wrapDegrees(yaw_ + (diff > 0 ? stepMax : -stepMax));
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
        // Pushed apart from other bodies (half each way) and fully out of
        // structures. Bodies take turns by frame parity: a crowd still settles
        // within a few frames, at half the cost.
        World::Push push;
        bool myTurn = ((eng.frameCount() + ticket_) & 1) == 0;
        if (myTurn) push = w.separation(*this, p.x, p.z, radius);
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
    if (alive && appliedYaw_ != yaw_) {
        float h = yaw_ * kDeg2Rad * 0.5f;
        o->setPositionAndRotation(p, Quat{0, std::sin(h), 0, std::cos(h)});  // a turn about the up axis
        appliedYaw_ = yaw_;
    } else {
        o->setPosition(p);
    }
}

}  // namespace dw::kit
