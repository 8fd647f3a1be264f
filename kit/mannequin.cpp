#include "kit/mannequin.h"

#include <cmath>

#include "engine/core/object.h"

namespace dw::kit {

void Mannequin::describe(ScriptInfo<Mannequin>& s) {
    DW_FIELDS(s, height, seed, melee, pistol, largeGun);
}
DW_REGISTER(Mannequin);

const SceneObject* Mannequin::heldModel() const {
    for (const SceneObject* m : weaponModels())
        if (m && m->activeInHierarchy()) return m;
    return nullptr;
}

void Mannequin::present(CharacterView& v) const {
    const SceneObject* o = object();
    v.name.clear();
    v.side = 0;
    v.hasSide = false;
    v.player = false;
    v.structure = false;

    v.position = o->position();
    v.height = height * std::fabs(o->lossyScale().y);
    // The radius scales with height: 1.8 gives 0.4, 0.9 gives 0.2.
    v.radius = 0.4f * v.height / 1.8f;
    const Vec3 f = o->forward();
    const float flat = std::sqrt(f.x * f.x + f.z * f.z);
    // A forward vector pointing almost straight up or down has no usable heading, so +z stands in.
    v.facing = flat > 1e-4f ? Vec3{f.x / flat, 0, f.z / flat} : Vec3{0, 0, 1};
    v.yaw = std::atan2(v.facing.x, v.facing.z) / kDeg2Rad;
    v.velocity = {};
    v.speed = v.moveSpeed = 0;
    v.grounded = true;

    // Standing, with no health of its own to put in a bar.
    v.health = 1;
    v.maxHealth = 0;
    v.dead = false;
    v.hitsTaken = 0;
    v.lastHitTime = -1;

    const SceneObject* held = heldModel();
    // heldModel() returns one of the three models or null, so the last case needs no test.
    v.weapon = !held ? HeldWeapon::None
               : held == melee.get() ? HeldWeapon::Melee
               : held == pistol.get() ? HeldWeapon::Pistol
                                      : HeldWeapon::LargeGun;
    v.aiming = false;
    v.shots = 0;
    v.lastShotTime = -1;
    v.shotFrom = v.shotTo = v.position;
    v.shotEnd = ShotEnd::None;
}

}  // namespace dw::kit
