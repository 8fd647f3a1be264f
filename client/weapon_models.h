#pragma once
// The three weapons as models held by a hand: a blade (melee), a pistol and a
// large gun. In the hand's frame the barrel runs along −Y (forward when the arm
// points forward) and the top of the gun along +Z; a blade rises along +Z.
#include "client/animation.h"
#include "client/draw_part.h"

namespace dw::client {

struct WeaponLook {
    Color metal{0.2f, 0.2f, 0.22f, 1};
    Color trim{0.45f, 0.32f, 0.2f, 1};  // grip, stock
    Color blade{0.78f, 0.8f, 0.84f, 1};
};

// Parts of the weapon in a hand whose frame is `hand`, scaled with the figure.
void buildWeapon(HeldWeapon kind, const Mat4& hand, float scale, const WeaponLook& look, float alpha, DrawList& out);

// Where shots leave the weapon, in world space (the blade's tip for melee).
Vec3 muzzleOf(HeldWeapon kind, const Mat4& hand, float scale);

}  // namespace dw::client
