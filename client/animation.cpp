#include "client/animation.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

namespace {

constexpr float kIdleBelow = 0.15f;   // m/s
constexpr float kRunFrom = 1.75f;     // m/s: brisk heroes walk, fast fighters run
constexpr float kFallAfter = 0.15f;   // s off the ground before the body reacts
constexpr float kFireShows = 0.15f;
constexpr float kSwingSeconds = 0.45f;
constexpr float kAimHolds = 1.0f;     // a gun stays up this long after a shot
constexpr float kFlinchSeconds = 0.3f;

float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
float approach(float v, float target, float rate, float dt) { return v + (target - v) * (1.0f - std::exp(-rate * dt)); }
// Moves towards `target` taking `seconds` for the whole way (weights eased by smoothstep when used).
float ramp(float v, float target, float seconds, float dt) {
    float step = dt / seconds;
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}
float eased(float w) { return w * w * (3 - 2 * w); }

Vec3& at(Pose& p, Bone b) { return p.angles[static_cast<size_t>(boneIndex(b))]; }

void blendBones(Pose& p, const Pose& o, float t, std::initializer_list<Bone> bones) {
    for (Bone b : bones) at(p, b) = lerp(at(p, b), o.angles[static_cast<size_t>(boneIndex(b))], t);
}

constexpr std::initializer_list<Bone> kArms = {Bone::UpperArmL, Bone::LowerArmL, Bone::HandL,
                                               Bone::UpperArmR, Bone::LowerArmR, Bone::HandR};

}  // namespace

MotionFacts motionOf(const CharacterView& v, bool attacked, bool hit) {
    MotionFacts m;
    const Vec3 f = v.facing, r{f.z, 0, -f.x};
    m.localVelocity = {dot(v.velocity, r), 0, dot(v.velocity, f)};
    m.grounded = v.grounded;
    m.alive = !v.dead;
    m.aiming = v.aiming;
    m.weapon = v.weapon;
    m.attacked = attacked;
    m.hit = hit;
    return m;
}

AnimState chooseState(const MotionFacts& f, const MotionClock& c) {
    AnimState s;
    if (!f.alive) {
        s.override_ = c.sinceDeath < kDeathFallSeconds ? Override::Death : Override::Lying;
        return s;
    }
    if (!f.grounded && c.airborne > kFallAfter) s.override_ = Override::Fall;
    const float side = std::fabs(f.localVelocity.x), fwd = std::fabs(f.localVelocity.z);
    const float speed = std::sqrt(side * side + fwd * fwd);
    if (speed < kIdleBelow) s.gait = Gait::Idle;
    else if (side > fwd) s.gait = Gait::Strafe;
    else if (speed >= kRunFrom) s.gait = Gait::Run;
    else s.gait = Gait::Walk;

    const bool melee = f.weapon == HeldWeapon::Melee;
    const bool gun = f.weapon == HeldWeapon::Pistol || f.weapon == HeldWeapon::LargeGun;
    if (melee && c.sinceAttack < kSwingSeconds) s.upper = Upper::Melee;
    else if (f.weapon == HeldWeapon::None && c.sinceAttack < kSwingSeconds) s.upper = Upper::Melee;  // bare hands and claws
    else if (gun && c.sinceAttack < kFireShows) s.upper = Upper::Fire;
    else if (gun && (f.aiming || c.sinceAttack < kAimHolds)) s.upper = Upper::Aim;
    else if (f.weapon != HeldWeapon::None) s.upper = Upper::Carry;
    s.flinch = c.sinceHit < kFlinchSeconds;
    return s;
}

Animator::Animator(uint32_t seed) {
    phase_ = static_cast<float>(seed % 628u) * 0.01f;
    time_ = static_cast<float>((seed / 7u) % 1000u) * 0.013f;
    fallSide_ = (seed & 1u) ? 1.0f : -1.0f;
}

void Animator::update(const MotionFacts& f, float dt) {
    dt = std::clamp(dt, 0.0f, 0.1f);
    time_ += dt;
    clock_.sinceAttack = f.attacked ? 0.0f : std::min(1e9f, clock_.sinceAttack + dt);
    clock_.sinceHit = f.hit ? 0.0f : std::min(1e9f, clock_.sinceHit + dt);
    if (!f.alive && wasAlive_) clock_.sinceDeath = 0;
    else if (!f.alive) clock_.sinceDeath = std::min(1e9f, clock_.sinceDeath + dt);
    else clock_.sinceDeath = 1e9f;
    wasAlive_ = f.alive;
    clock_.airborne = f.grounded ? 0.0f : clock_.airborne + dt;
    facts_ = f;

    velocity_.x = approach(velocity_.x, f.localVelocity.x, 10, dt);
    velocity_.z = approach(velocity_.z, f.localVelocity.z, 10, dt);
    const float speed = std::sqrt(velocity_.x * velocity_.x + velocity_.z * velocity_.z);
    // Stride grows with speed: one cycle (two steps) covers 1.2 m walking, 2 m running.
    const float stride = 1.2f + 0.8f * smoothstep(1.0f, 2.4f, speed);
    phase_ = std::fmod(phase_ + 2.0f * kPi * speed / stride * dt, 2.0f * kPi);

    const AnimState s = state();
    if (f.weapon != HeldWeapon::None) shownWeapon_ = f.weapon;
    carry_ = ramp(carry_, f.weapon != HeldWeapon::None ? 1.0f : 0.0f, 0.3f, dt);
    const bool up = s.upper == Upper::Aim || s.upper == Upper::Fire;
    aim_ = ramp(aim_, up ? 1.0f : 0.0f, up ? 0.3f : 0.5f, dt);
    fall_ = ramp(fall_, s.override_ == Override::Fall ? 1.0f : 0.0f, 0.4f, dt);
}

Pose Animator::pose(Style style, float height) const {
    Pose p;
    const bool zombie = style == Style::Zombie;
    const float speed = std::sqrt(velocity_.x * velocity_.x + velocity_.z * velocity_.z);
    const float moving = smoothstep(0.05f, 0.5f, speed);
    const float run = smoothstep(kRunFrom - 0.35f, kRunFrom + 0.25f, speed) * (zombie ? 0.4f : 1.0f);
    const float sideShare = speed > 1e-3f ? std::fabs(velocity_.x) / speed : 0.0f;
    const float fwdSign = velocity_.z < -0.05f ? -1.0f : 1.0f;
    const float sideSign = velocity_.x < 0 ? -1.0f : 1.0f;
    const float s = std::sin(phase_), c = std::cos(phase_);
    const float scale = std::clamp(height / 1.8f, 0.4f, 2.0f);

    // --- locomotion: idle breathing under a walk/run cycle weighted by speed
    const float breathe = std::sin(time_ * 1.7f);
    // Standing still, the weight shifts slowly from foot to foot: a small sway.
    const float sway = std::sin(time_ * 0.55f) * (1 - moving);
    at(p, Bone::Torso) = {1.5f * breathe * (1 - moving), 2.0f * sway, 1.6f * sway};
    at(p, Bone::UpperArmL) = {0, 0, -5};
    at(p, Bone::UpperArmR) = {0, 0, 5};
    at(p, Bone::LowerArmL) = at(p, Bone::LowerArmR) = {-10, 0, 0};

    const float legAmp = (24 + 18 * run) * moving * (zombie ? 0.6f : 1.0f);
    const float kneeAmp = (30 + 55 * run) * moving * (zombie ? 0.5f : 1.0f);
    const float fwdPart = 1.0f - sideShare, sidePart = sideShare;
    // Left leg leads with sin(phase); the right is half a cycle behind.
    for (int leg = 0; leg < 2; ++leg) {
        const float sw = leg == 0 ? s : -s, cw = leg == 0 ? c : -c;
        const float limp = zombie && leg == 1 ? 0.55f : 1.0f;
        Bone upper = leg == 0 ? Bone::UpperLegL : Bone::UpperLegR;
        Bone lower = leg == 0 ? Bone::LowerLegL : Bone::LowerLegR;
        Bone foot = leg == 0 ? Bone::FootL : Bone::FootR;
        float pitch = -legAmp * sw * fwdPart * fwdSign * limp;
        float roll = 16.0f * moving * sw * sidePart * sideSign * limp;
        float knee = 4 + kneeAmp * std::max(0.0f, cw * fwdSign) * limp + 10 * run;
        at(p, upper) = {pitch - 6 * run, 0, roll};
        at(p, lower) = {knee, 0, 0};
        at(p, foot) = {-(pitch + knee) * 0.45f, 0, 0};
    }
    const float armAmp = (16 + 22 * run) * moving * fwdPart;
    at(p, Bone::UpperArmL) += Vec3{armAmp * s * fwdSign, 0, 0};
    at(p, Bone::UpperArmR) += Vec3{-armAmp * s * fwdSign, 0, 0};
    at(p, Bone::LowerArmL) += Vec3{-55 * run, 0, 0};
    at(p, Bone::LowerArmR) += Vec3{-55 * run, 0, 0};
    at(p, Bone::Torso) += Vec3{(3 + 10 * run) * moving * fwdPart * fwdSign, 6 * s * moving * fwdPart, 0};
    at(p, Bone::Head) = {-at(p, Bone::Torso).x * 0.5f, -at(p, Bone::Torso).y * 0.7f, 0};
    p.rootOffset.y = (0.018f + 0.03f * run) * moving * (std::fabs(c) - 0.7f) * scale;

    if (zombie) {
        // Hunched, head lolling, arms reaching forward and swaying out of step.
        at(p, Bone::Torso) += Vec3{20, 0, 4};
        at(p, Bone::Head) += Vec3{-14, 8 * std::sin(time_ * 0.7f), 14};
        at(p, Bone::UpperArmL) = {-78 + 7 * std::sin(time_ * 2.1f + phase_), 0, -8};
        at(p, Bone::UpperArmR) = {-70 + 7 * std::sin(time_ * 1.8f), 0, 12};
        at(p, Bone::LowerArmL) = {-12, 0, 0};
        at(p, Bone::LowerArmR) = {-25, 0, 0};
        at(p, Bone::HandL) = at(p, Bone::HandR) = {20, 0, 0};
        p.rootOffset.y -= 0.03f * scale;
    }

    const AnimState st = state();
    // --- weapon in the hand: carried low, raised to aim
    if (!zombie && carry_ > 0.01f) {
        Pose carry = p, aim = p;
        switch (shownWeapon_) {
            case HeldWeapon::Melee:
                at(carry, Bone::UpperArmR) = {-12 + at(p, Bone::UpperArmR).x * 0.5f, 0, 8};
                at(carry, Bone::LowerArmR) = {-35, 0, 0};
                at(carry, Bone::HandR) = {-20, 0, 0};
                aim = carry;
                break;
            case HeldWeapon::Pistol:
                at(carry, Bone::UpperArmR) = {-18 + at(p, Bone::UpperArmR).x * 0.4f, 0, 6};
                at(carry, Bone::LowerArmR) = {-45, 0, 0};
                at(carry, Bone::HandR) = {-15, 0, 0};
                at(aim, Bone::UpperArmR) = {-86, 0, 6};
                at(aim, Bone::LowerArmR) = {-4, 0, 0};
                at(aim, Bone::HandR) = {0, 0, 0};
                at(aim, Bone::UpperArmL) = {-72, 0, 30};
                at(aim, Bone::LowerArmL) = {-28, 0, 0};
                at(aim, Bone::HandL) = {0, 0, 0};
                break;
            case HeldWeapon::LargeGun:
            case HeldWeapon::None:
                at(carry, Bone::UpperArmR) = {-14, 0, 10};
                at(carry, Bone::LowerArmR) = {-72, 0, 0};
                at(carry, Bone::HandR) = {-8, 0, 0};
                at(carry, Bone::UpperArmL) = {-42, 0, 26};
                at(carry, Bone::LowerArmL) = {-62, 0, 0};
                at(aim, Bone::UpperArmR) = {-40, 0, 12};
                at(aim, Bone::LowerArmR) = {-50, 0, 0};
                at(aim, Bone::HandR) = {0, 0, 0};
                at(aim, Bone::UpperArmL) = {-82, 0, 26};
                at(aim, Bone::LowerArmL) = {-18, 0, 0};
                at(aim, Bone::HandL) = {0, 0, 0};
                break;
        }
        blendBones(p, carry, eased(carry_), kArms);
        blendBones(p, aim, eased(aim_), kArms);
        if (aim_ > 0.01f) {
            // Aiming squares the body to the target: no arm swing, less lean.
            at(p, Bone::Torso).y *= 1 - eased(aim_);
            at(p, Bone::Head).y *= 1 - eased(aim_);
        }
    }

    // --- attacks: recoil on a shot, a swing for blades, claws and fists
    if (st.upper == Upper::Fire) {
        // A kick over two frames, then back.
        const float k = smoothstep(0.0f, 0.035f, clock_.sinceAttack) * std::exp(-clock_.sinceAttack / 0.06f) * 1.5f;
        at(p, Bone::UpperArmR) += Vec3{16 * k, 0, 0};
        at(p, Bone::LowerArmR) += Vec3{-10 * k, 0, 0};
        at(p, Bone::UpperArmL) += Vec3{10 * k, 0, 0};
        at(p, Bone::Torso) += Vec3{-4 * k, 0, 0};
        at(p, Bone::Head) += Vec3{-3 * k, 0, 0};
    } else if (st.upper == Upper::Melee) {
        const float u = clock_.sinceAttack / kSwingSeconds;
        // Wind-up to 30 % of the swing, strike to 70 %, then back.
        const float wind = smoothstep(0.0f, 0.3f, u) * (1 - smoothstep(0.3f, 0.55f, u));
        const float strike = smoothstep(0.3f, 0.55f, u) * (1 - smoothstep(0.7f, 1.0f, u));
        if (zombie) {
            for (Bone b : {Bone::UpperArmL, Bone::UpperArmR}) at(p, b) += Vec3{-45 * wind + 55 * strike, 0, 0};
            at(p, Bone::Torso) += Vec3{-6 * wind + 14 * strike, 0, 0};
        } else {
            at(p, Bone::UpperArmR) = lerp(at(p, Bone::UpperArmR), Vec3{-150, 0, 35}, wind);
            at(p, Bone::UpperArmR) = lerp(at(p, Bone::UpperArmR), Vec3{-50, 0, -45}, strike);
            at(p, Bone::LowerArmR) = lerp(at(p, Bone::LowerArmR), Vec3{-70, 0, 0}, wind);
            at(p, Bone::LowerArmR) = lerp(at(p, Bone::LowerArmR), Vec3{-10, 0, 0}, strike);
            at(p, Bone::Torso) += Vec3{6 * strike, 22 * wind - 30 * strike, 0};
        }
    }
    if (st.flinch) {
        const float k = smoothstep(0.0f, 0.09f, clock_.sinceHit) * (1 - smoothstep(0.09f, kFlinchSeconds, clock_.sinceHit));
        at(p, Bone::Torso) += Vec3{-14 * k, 0, 5 * k};
        at(p, Bone::Head) += Vec3{-18 * k, 0, 0};
        at(p, Bone::UpperArmL) += Vec3{0, 0, -12 * k};
        at(p, Bone::UpperArmR) += Vec3{0, 0, 12 * k};
        p.rootOffset.z -= 0.05f * k * scale;
    }

    // --- full-body overrides
    if (fall_ > 0.01f) {
        Pose f = p;
        const float flail = std::sin(time_ * 9.0f);
        at(f, Bone::UpperArmL) = {-25 + 15 * flail, 0, -105};
        at(f, Bone::UpperArmR) = {-25 - 15 * flail, 0, 105};
        at(f, Bone::LowerArmL) = at(f, Bone::LowerArmR) = {-30, 0, 0};
        at(f, Bone::UpperLegL) = {-30 + 12 * flail, 0, -10};
        at(f, Bone::UpperLegR) = {8 - 12 * flail, 0, 10};
        at(f, Bone::LowerLegL) = at(f, Bone::LowerLegR) = {40, 0, 0};
        at(f, Bone::Torso) = {-6, 0, 0};
        at(f, Bone::Head) = {10, 0, 0};
        p.blend(f, eased(fall_));
    }
    if (!facts_.alive) {
        const float u = std::clamp(clock_.sinceDeath / kDeathFallSeconds, 0.0f, 1.0f);
        const float drop = u * u;                        // gathers speed like a fall
        const float limp = smoothstep(0.0f, 0.4f, u);    // limbs go slack early
        Pose d;
        const float back = zombie ? 1.0f : -1.0f;        // zombies pitch forward, people backward
        at(d, Bone::UpperArmL) = {-20, 0, -70};
        at(d, Bone::UpperArmR) = {-35, 0, 62};
        at(d, Bone::LowerArmL) = {-25, 0, 0};
        at(d, Bone::LowerArmR) = {-10, 0, 0};
        at(d, Bone::UpperLegL) = {-12, 0, -9};
        at(d, Bone::UpperLegR) = {4, 0, 7};
        at(d, Bone::LowerLegL) = {18, 0, 0};
        at(d, Bone::LowerLegR) = {6, 0, 0};
        at(d, Bone::Head) = {0, 25 * fallSide_, 10 * fallSide_};
        p.blend(d, limp);
        p.rootAngles = {88 * back * drop, 0, 6 * fallSide_ * drop};
        // Lift the body by half its depth as it goes down, so it lies on the ground.
        p.rootOffset = {0, -0.04f * scale * drop, -0.13f * back * scale * drop};
    }
    return p;
}

}  // namespace dw::client
