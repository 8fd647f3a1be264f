#pragma once
// A character of the kit: a body that moves on the map ground under gravity,
// turns, is pushed apart from other characters and out of structures, and
// dies once. Controllers (player input, behaviours, autopilot) steer it with
// setMove/setYaw/faceTowards; the body applies that in its own per-frame step.
//
// Death: Health calls deathEntry() when a hit brings health from above 0 to 0
// or below. deathEntry() is the hook point (games override it and call the
// base); the base runs handleDeath(): clears `alive`, tells the other
// components of the object (DeathListener) and plays `deathClip`. Shots pass
// through dead bodies. handleDeath() does nothing when already dead.
//
// Presentation: the body presents the whole character (CharacterView): its
// Health, NameLabel, Actor and Arsenal, and whether PlayerInput drives it.
#include <cmath>
#include <string>

#include "engine/core/character_view.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "kit/actor.h"
#include "kit/link.h"

namespace dw {
class Collider;
class Engine;
}

namespace dw::kit {

class Arsenal;
class Health;
class NameLabel;
class World;
class Character;

// Implemented by components that must react when their character dies.
class DeathListener {
public:
    virtual ~DeathListener() = default;
    virtual void onCharacterDeath(Character& c) = 0;
};

class Character : public Component, public CharacterPresenter {
    DW_COMPONENT(Character)
public:
    float gravity = 10.0f;      // downward acceleration, m/s²
    float moveSpeed = 3.0f;     // m/s at full input
    float turnSpeed = 540.0f;   // degrees per second towards the wanted facing
    float radius = 0.5f;        // body radius for pushes between characters
    float height = 1.8f;
    float groundY = 0.0f;       // the map ground is flat at this height
    bool structure = false;     // a destructible structure: never moves, an obstacle
    bool alive = true;          // cleared by the death handling
    // Presentation only: characters and mannequins with one seed are drawn
    // alike where their meshes do not say (hair, build); 0: read from the meshes.
    int seed = 0;
    static void describe(ScriptInfo<Character>& s);

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // The death entry (see the top of this file).
    virtual void deathEntry();
    void handleDeath();

    // --- steering (kept until changed)
    // A ground-plane direction; its length (at most 1) scales moveSpeed.
    void setMove(Vec3 dir);
    void stop() { move_ = {}; }
    // Kept within one turn: an angle added up without end loses its precision and
    // then overflows, and the character would be lost to NaN. No finite angle: no turn.
    void setYaw(float degrees) {
        if (!std::isfinite(degrees)) return;
        wantYaw_ = yaw_ = (degrees >= -180.0f && degrees <= 180.0f) ? degrees : std::remainder(degrees, 360.0f);
        wantDir_ = {};
    }
    // Turns towards a direction at turnSpeed.
    void faceTowards(Vec3 dir);
    float yaw() const { return yaw_; }
    Vec3 facing() const;          // unit forward on the ground plane
    Vec3 moveInput() const { return move_; }
    Vec3 velocity() const { return velocity_; }
    bool grounded() const { return grounded_; }

    // --- what the kit knows about the body
    Vec3 position() const { return object()->position(); }
    int side() const { return actor_ ? actor_->side : 0; }
    Actor* actor() const { return actor_.get(); }
    Health* health() const { return health_.get(); }
    World* world() const;
    bool isHostileTo(const Character& other) const { return side() != other.side(); }
    bool targetable() const { return alive && object()->activeInHierarchy() && !object()->destroyPending(); }
    uint32_t ticket() const { return ticket_; }
    // The engine, kept at set-up: per-frame steps of the character's components
    // use it rather than walking object, scene and engine each time.
    Engine& cachedEngine() const { return engine_ ? *engine_ : engine(); }

    // --- presentation (read by the client; no rule reads it)
    // Controllers say when the character takes aim: the player's camera while
    // zooming, a behaviour while its target is in reach.
    void setAiming(bool aiming) { aiming_ = aiming; }
    // Health, name, side, body, weapon, attacks and hits as one value.
    void present(CharacterView& out) const override;

private:
    friend class World;
    void link();
    // The body's per-frame state, next to the public fields it is read with.
    Link<Engine> engine_;  // cached: the body's step runs for every character each frame
    Link<World> world_;
    Link<Actor> actor_;
    Vec3 move_;
    Vec3 velocity_;
    float yaw_ = 0, wantYaw_ = 0, appliedYaw_ = 0;
    Vec3 wantDir_;
    uint32_t ticket_ = 0;
    uint32_t worldIndex_ = 0;  // the slot in the world's list, for O(1) removal
    uint32_t moverIndex_ = ~0u;  // among this frame's movers, or ~0u: found without a pointer
    bool grounded_ = false;
    bool aiming_ = false;  // presentation only
    bool registered_ = false;
    bool linked_ = false;
    mutable float facingYaw_ = 0;
    mutable Vec3 facing_{0, 0, 1};
    Link<Health> health_;
    ObjRef worldObject_;
    LinkList<DeathListener> listeners_;
    // What only presentation reads, found on its first request.
    struct Presented {
        NameLabel* label = nullptr;
        Arsenal* arsenal = nullptr;
        bool player = false;
        bool found = false;
        Presented() = default;
        Presented(const Presented&) {}
        Presented& operator=(const Presented&) {
            label = nullptr;
            arsenal = nullptr;
            player = found = false;
            return *this;
        }
    };
    mutable Presented presented_;

public:
    std::string deathClip = "death";  // played on an Animation at death, if any
};

}  // namespace dw::kit
