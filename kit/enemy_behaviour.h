#pragma once
// Computer-controlled fighting. Modes:
//   raider — goes for the nearest hostile character, structures included
//            (a wave enemy: houses, hero, support heroes) and strikes in reach;
//   escort — follows `leader` (or the active object tagged `leaderTag`) and
//            attacks hostiles within its weapon's reach (a support hero);
//   hunter — chases the nearest hostile non-structure and attacks in reach
//            (a battle fighter).
// Targets are re-chosen every `thinkInterval` seconds, staggered per character.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "kit/character.h"
#include "kit/link.h"

namespace dw::kit {

class Arsenal;

enum class BehaviourMode { Raider, Escort, Hunter };
constexpr std::array<std::string_view, 3> enumNames(BehaviourMode) { return {"raider", "escort", "hunter"}; }

class EnemyBehaviour : public Component, public DeathListener {
    DW_COMPONENT(EnemyBehaviour)
public:
    BehaviourMode mode = BehaviourMode::Raider;
    ObjRef leader;
    std::string leaderTag = "Player";
    float followDistance = 4.0f;
    float thinkInterval = 0.25f;
    float sightRange = 1000.0f;   // farthest target chosen (raider, hunter)
    static void describe(ScriptInfo<EnemyBehaviour>& s);

    void start() override;
    void update() override;
    void onCharacterDeath(Character&) override {}

    Character* target() const { return targetObj_ ? target_.get() : nullptr; }

private:
    void think();
    Link<Character> self_;
    Link<Arsenal> arsenal_;
    Link<Character> target_;
    ObjRef targetObj_;
    ObjRef leaderObj_;
    double nextThink_ = 0;
    double nextSteer_ = 0;
    float reach_ = 0;  // of the weapon in the hand, taken when thinking
};

}  // namespace dw::kit
