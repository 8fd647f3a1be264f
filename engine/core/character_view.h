#pragma once
// What presentation reads of a character, as one typed value. A component
// that owns a character (the kit's body) implements CharacterPresenter and
// fills a CharacterView when asked; the client draws health bars, names,
// shadows, figures and their animation, and shot effects from that alone,
// never from a component's fields found by name.
//
// Presenting is read-only: it changes no state, costs nothing unless asked,
// and nothing in it feeds back into the rules, so a headless match is
// bit-for-bit the same whether or not anything draws it.
//
// Counters (`shots`, `hitsTaken`) only grow while the character lives: a
// presenter that sees one change between two frames knows an event happened.
// Times are the engine's scaled game time (Engine::time()), -1 for never.
#include <string>

#include "engine/core/math.h"

namespace dw {

class SceneObject;

enum class HeldWeapon { None = -1, Melee = 0, Pistol = 1, LargeGun = 2 };

// Where the last attack ended.
enum class ShotEnd {
    None,     // no attack yet
    Missed,   // nothing in the way within range (a melee swing at the air)
    Blocked,  // stopped by something that took no damage (a wall, a dead body)
    Hit,      // a character took the damage
};

struct CharacterView {
    // --- who
    std::string name;            // display name; empty = none
    int side = 0;                // different sides are enemies
    bool hasSide = false;        // false: no side (no actor); `side` is 0 then
    bool player = false;         // the character the player drives
    bool structure = false;      // a destructible structure (a house): never moves

    // --- body
    Vec3 position;               // the feet, world space
    float height = 1.8f;         // feet to the top of the head, metres
    float radius = 0.5f;         // body radius on the ground plane
    float yaw = 0;               // facing, degrees about +Y (0 faces +Z)
    Vec3 facing{0, 0, 1};        // unit forward on the ground plane
    Vec3 velocity;               // m/s, world space (y < 0 while falling)
    float speed = 0;             // ground speed, m/s
    float moveSpeed = 0;         // ground speed at full input (walk/run scale)
    bool grounded = true;        // feet on the ground (false during a drop)

    // --- health
    float health = 0, maxHealth = 0;
    bool dead = false;           // the death entry has run; stays dead
    int hitsTaken = 0;           // hits so far
    double lastHitTime = -1;

    // --- weapon and attacks
    HeldWeapon weapon = HeldWeapon::None;
    bool aiming = false;         // taking aim: the player zooming, a fighter engaging in reach
    int shots = 0;               // attacks so far (melee swings included)
    double lastShotTime = -1;
    Vec3 shotFrom;               // muzzle (or the striking hand) of the last attack
    Vec3 shotTo;                 // where it ended: hit point, target, or the end of its range
    ShotEnd shotEnd = ShotEnd::None;

    float fraction() const { return maxHealth > 0 ? health / maxHealth : 0.0f; }
    // Standing: alive with health left (what gets a health bar and a shadow).
    bool standing() const { return !dead && health > 0; }
};

// Implemented by the component that owns a character.
class CharacterPresenter {
public:
    // Fills every member of `out` (its string storage is reused).
    virtual void present(CharacterView& out) const = 0;

protected:
    ~CharacterPresenter() = default;
};

// The presenter among the object's own components, or null: one per character,
// on the character's root object.
const CharacterPresenter* characterPresenter(const SceneObject& o);

}  // namespace dw
