#pragma once
// Procedural animation chosen from what the kit knows of a character (its
// velocity, whether it is on the ground, aiming, attacking, hit or dead) and
// blended: a locomotion layer (idle, walk and run scaled by speed, strafe), an
// upper-body layer for the weapon (carried, aimed, fired, swung), additive
// flinch and recoil, and full-body overrides (death fall, lying, falling).
// Nothing here feeds back into the game: it only turns facts into a pose.
#include "client/skeleton.h"
#include "engine/core/character_view.h"

namespace dw::client {

enum class Gait { Idle, Walk, Run, Strafe };
enum class Upper { Empty, Carry, Aim, Fire, Melee };
enum class Override { None, Fall, Death, Lying };

struct AnimState {
    Gait gait = Gait::Idle;
    Upper upper = Upper::Empty;
    bool flinch = false;
    Override override_ = Override::None;
    bool operator==(const AnimState&) const = default;
};

// One frame of facts about a character.
struct MotionFacts {
    Vec3 localVelocity;        // m/s in the body's frame: x right, z forward (the ground plane)
    bool grounded = true;
    bool alive = true;
    bool aiming = false;       // the player's aim zoom
    HeldWeapon weapon = HeldWeapon::None;
    bool attacked = false;     // an attack started this frame (its shot count rose)
    bool hit = false;          // it took a hit this frame (its hits-taken count rose)
};

// The facts of a character view, `attacked` and `hit` told by the caller.
MotionFacts motionOf(const CharacterView& v, bool attacked, bool hit);

// How long ago things happened, kept by the animator (seconds; large = never).
struct MotionClock {
    float sinceAttack = 1e9f;
    float sinceHit = 1e9f;
    float sinceDeath = 1e9f;
    float airborne = 0;        // seconds off the ground, 0 while grounded
};

enum class Style { Human, Zombie };

// Seconds a death fall takes before the body lies still.
constexpr float kDeathFallSeconds = 0.9f;

// The state shown for these facts; pure, so a table of kit states can check it.
AnimState chooseState(const MotionFacts& f, const MotionClock& c);

class Animator {
public:
    // `seed` staggers cycles so that a crowd does not march in step.
    explicit Animator(uint32_t seed = 0);
    void update(const MotionFacts& f, float dt);
    AnimState state() const { return chooseState(facts_, clock_); }
    const MotionClock& clock() const { return clock_; }
    Pose pose(Style style, float height) const;

private:
    MotionFacts facts_;
    MotionClock clock_;
    float time_ = 0, phase_ = 0;
    Vec3 velocity_;             // smoothed local velocity
    float aim_ = 0, carry_ = 0, fall_ = 0;
    HeldWeapon shownWeapon_ = HeldWeapon::None;
    float fallSide_ = 1;        // which way a dead body turns as it falls
    bool wasAlive_ = true;
};

}  // namespace dw::client
