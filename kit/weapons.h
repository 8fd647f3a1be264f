#pragma once
// Weapons: each Weapon sits on its model object (a child of the character);
// the character's Arsenal holds the list and shows only the model in the hand.
// Guns fire hit-scan rays through the engine's ray cast; melee strikes the
// target in reach.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/character_view.h"
#include "engine/core/component.h"
#include "kit/link.h"

namespace dw {
class Engine;
}

namespace dw::kit {

class Character;

enum class WeaponKind { Melee, Pistol, LargeGun };
constexpr std::array<std::string_view, 3> enumNames(WeaponKind) { return {"melee", "pistol", "largeGun"}; }

class Weapon : public Component {
    DW_COMPONENT(Weapon)
public:
    WeaponKind kind = WeaponKind::Melee;
    float damage = 10.0f;
    float range = 2.0f;    // melee: reach beyond both bodies; guns: fire distance
    float rate = 1.0f;     // attacks per second
    static void describe(ScriptInfo<Weapon>& s);
    bool melee() const { return kind == WeaponKind::Melee; }
};

class Arsenal : public Component {
    DW_COMPONENT(Arsenal)
public:
    std::vector<Ref<Weapon>> weapons;
    int current = 0;        // index in `weapons`; -1 = empty hands
    float aimHeight = 1.3f; // height of shots above the character's feet
    static void describe(ScriptInfo<Arsenal>& s);

    void awake() override;
    void start() override;

    // Takes weapon i into the hand (shows its model, hides the others).
    void equip(int i);
    Weapon* weapon() const;
    // The weapon in the hand can attack now (cheap: asked every frame).
    bool ready() const { return held_ && now() >= nextAttack_ && weapon(); }
    // Attacks along `dir` (guns) or at `target`/the nearest enemy in front in
    // reach (melee). False when not ready, no weapon, or nothing was attacked.
    bool attack(Vec3 dir, Character* target = nullptr);
    // Distance from the owner's body edge at which `target` can be hit now.
    bool inReach(const Character& target) const;
    float reach() const;  // centre-to-centre distance the weapon covers, without the target's radius

    int shots = 0, hits = 0;   // counters for tests and benchmarks

    // The last attack, as presentation draws it (no rule reads it).
    struct Attack {
        double time = -1;      // engine time; -1 = none yet
        Vec3 from, to;         // chest height of the attacker; where it ended
        ShotEnd end = ShotEnd::None;
    };
    const Attack& lastAttack() const { return last_; }

private:
    void show();
    double now() const;
    Character* owner() const;
    mutable Link<Character> owner_;
    Link<Weapon> held_;
    Link<Engine> engine_;
    double nextAttack_ = 0;
    Attack last_;
};

}  // namespace dw::kit
