/*
 * Builds each held weapon from a few boxes and cylinders placed in the hand's own frame, and gives
 * the point its shots start from in that same frame. Both functions scale their local numbers
 * before applying the hand's matrix. The muzzle points are written out separately from the parts,
 * so a change to a barrel or blade needs the matching change there.
 */
#include "client/weapon_models.h"

namespace dw::client {

namespace {
// The grip sits in the palm, a little below the wrist joint.
constexpr float kPalm = -0.07f;
}

// Appends to the list without clearing it, so several weapons and figures can share one. The alpha
// multiplies each colour's own alpha, fading the whole weapon together.
void buildWeapon(HeldWeapon kind, const Mat4& hand, float s, const WeaponLook& look, float alpha, DrawList& out) {
    auto add = [&](Shape shape, Vec3 centre, Vec3 size, Color c, Quat turn = Quat::identity()) {
        c.a *= alpha;
        out.push_back(partAt(hand, shape, centre * s, size * s, c, turn));
        out.back().minor = true;
    };
    const Quat alongY = Quat::identity();
    const Quat alongZ = Quat::angleAxis(90, Vec3::right());  // a cylinder's axis from Y to Z
    switch (kind) {
        case HeldWeapon::Melee:
            add(Shape::Cylinder, {0, kPalm, 0.0f}, {0.038f, 0.15f, 0.038f}, look.trim, alongZ);
            add(Shape::Box, {0, kPalm, 0.085f}, {0.03f, 0.11f, 0.025f}, look.metal);
            // Centred at 0.37 and 0.55 long, the blade ends at z = 0.645, just past the 0.64 that
            // muzzleOf uses for its tip.
            add(Shape::Box, {0, kPalm - 0.004f, 0.37f}, {0.012f, 0.055f, 0.55f}, look.blade);
            add(Shape::Box, {0, kPalm + 0.012f, 0.37f}, {0.016f, 0.012f, 0.55f}, look.metal);  // the spine
            break;
        case HeldWeapon::Pistol:
            add(Shape::Box, {0, kPalm - 0.07f, 0.05f}, {0.034f, 0.2f, 0.05f}, look.metal);          // slide
            add(Shape::Box, {0, kPalm + 0.005f, -0.005f}, {0.03f, 0.05f, 0.11f}, look.trim,
                Quat::angleAxis(-12, Vec3::right()));                                                  // grip
            add(Shape::Box, {0, kPalm - 0.045f, 0.012f}, {0.012f, 0.05f, 0.025f}, look.metal);       // trigger guard
            add(Shape::Cylinder, {0, kPalm - 0.18f, 0.055f}, {0.018f, 0.03f, 0.018f}, {0.05f, 0.05f, 0.05f, 1}, alongY);
            break;
        case HeldWeapon::LargeGun:
            add(Shape::Box, {0, kPalm - 0.13f, 0.05f}, {0.06f, 0.42f, 0.09f}, look.metal);           // receiver
            // The barrel is 0.46 long round kPalm − 0.56, so it ends at kPalm − 0.79; the muzzle
            // sits just beyond it at kPalm − 0.8.
            add(Shape::Cylinder, {0, kPalm - 0.56f, 0.065f}, {0.032f, 0.46f, 0.032f}, look.metal, alongY);  // barrel
            add(Shape::Box, {0, kPalm - 0.46f, 0.03f}, {0.05f, 0.22f, 0.05f}, look.trim);           // fore grip
            add(Shape::Box, {0, kPalm + 0.17f, 0.02f}, {0.05f, 0.26f, 0.1f}, look.trim);            // stock
            add(Shape::Box, {0, kPalm - 0.16f, -0.035f}, {0.04f, 0.06f, 0.13f}, look.metal,
                Quat::angleAxis(12, Vec3::right()));                                                  // magazine
            add(Shape::Box, {0, kPalm - 0.05f, 0.115f}, {0.03f, 0.12f, 0.04f}, {0.08f, 0.08f, 0.09f, 1});  // sight
            break;
        case HeldWeapon::None: break;
    }
}

// For a large gun at scale 1 the local point is y = −0.07 − 0.8 = −0.87, which the hand's matrix
// then takes to the world. An empty hand still gives a point, close to the palm.
Vec3 muzzleOf(HeldWeapon kind, const Mat4& hand, float s) {
    Vec3 local;
    switch (kind) {
        case HeldWeapon::Melee: local = {0, kPalm, 0.64f}; break;
        case HeldWeapon::Pistol: local = {0, kPalm - 0.2f, 0.055f}; break;
        case HeldWeapon::LargeGun: local = {0, kPalm - 0.8f, 0.065f}; break;
        case HeldWeapon::None: local = {0, -0.05f, 0}; break;
    }
    return hand.transformPoint(local * s);
}

}  // namespace dw::client
