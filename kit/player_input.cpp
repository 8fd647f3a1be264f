#include "kit/player_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/services/services.h"
#include "kit/character.h"
#include "kit/weapons.h"
#include "kit/world.h"
#include "engine/core/physics.h"

namespace dw::kit {

void PlayerInput::describe(ScriptInfo<PlayerInput>& s) {
    DW_FIELDS(s, turnSensitivity, speedScale, assistCone, assistRange, assistPull, assistSlow);
}
DW_REGISTER(PlayerInput);

void PlayerInput::start() {
    self_ = object()->getComponent<Character>();
    arsenal_ = object()->getComponent<Arsenal>();
    if (self_ && std::isfinite(speedScale) && speedScale > 0) self_->moveSpeed *= speedScale;
}

// Signed degrees from the facing to the target, on the ground plane.
float PlayerInput::assistAngle(const Character& target) const {
    const Vec3 me = self_->position(), to = target.position() - me;
    const float want = std::atan2(to.x, to.z) * kRad2Deg;
    float d = std::fmod(want - self_->yaw(), 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

Character* PlayerInput::assistTarget() const {
    if (!self_ || !self_->alive) return nullptr;
    const Character& me = *self_;
    World* world = me.world();
    if (!world) return nullptr;
    const Vec3 p = me.position();
    Character* best = nullptr;
    float bestD2 = assistRange * assistRange;
    auto consider = [&](Character* c) {
        if (!c || c == &me || !me.isHostileTo(*c) || !c->targetable()) return;
        const Vec3 to = c->position() - p;
        const float d2 = to.x * to.x + to.z * to.z;
        if (d2 >= bestD2 || d2 < 1e-6f || std::fabs(assistAngle(*c)) > assistCone) return;
        // Only what the hero could hit: a ray at chest height meets it first.
        const Vec3 from = p + Vec3{0, me.height * 0.7f, 0};
        const Vec3 at = c->position() + Vec3{0, c->height * 0.6f, 0};
        const Vec3 dir = at - from;
        const float len = dir.length();
        if (len < 1e-4f) return;
        const auto hit = me.cachedEngine().physics().raycast(me.scene(), {from, dir / len}, len, false, me.object());
        if (hit && world->characterOf(hit->collider->object()) != c) return;
        best = c;
        bestD2 = d2;
    };
    world->forMoversNear(p.x, p.z, assistRange, [&](const World::Entry& e) {
        consider(e.c);
        return true;
    });
    return best;
}

void PlayerInput::update() {
    if (!self_ || !self_->alive) return;
    Input& in = input();
    Character& me = *self_;
    float h = in.getAxis("Horizontal") + (in.getKey("d") ? 1.0f : 0.0f) - (in.getKey("a") ? 1.0f : 0.0f);
    float v = in.getAxis("Vertical") + (in.getKey("w") ? 1.0f : 0.0f) - (in.getKey("s") ? 1.0f : 0.0f);
    h = std::clamp(h, -1.0f, 1.0f);
    v = std::clamp(v, -1.0f, 1.0f);
    float turn = in.getAxis("Mouse X");
    if (in.aimAssist) {
        if (Character* t = assistTarget()) {
            const float off = assistAngle(*t);
            // Slower turning near the target lets a finger settle on it.
            if (std::fabs(off) < 4.0f) turn *= assistSlow;
            const float pull = std::clamp(off, -assistPull * deltaTime(), assistPull * deltaTime());
            me.setYaw(me.yaw() + pull);
        }
    }
    if (turn != 0) me.setYaw(me.yaw() + turn * turnSensitivity);
    Vec3 f = me.facing();
    Vec3 r{f.z, 0, -f.x};
    me.setMove(f * v + r * h);
    if (arsenal_) {
        static const char* keys[] = {"1", "2", "3"};
        for (int i = 0; i < 3; ++i)
            if (in.getKeyDown(keys[i]) || in.getKeyUp(keys[i])) arsenal_->equip(i);
        bool fire = in.getMouseButton(0) || in.getMouseButtonDown(0) || in.getKey("space") ||
                    in.getKeyDown("space");
        if (fire) arsenal_->attack(me.facing());
    }
}

}  // namespace dw::kit
