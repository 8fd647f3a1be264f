#pragma once
// Every sound the game plays is synthesised, so the game needs no sample files.
// Scene sources name clips and the clip's name picks the kind (shots, hits,
// pickups, healing, explosions, clicks, reloads, alerts, music, ambience; any
// other name a tone of its own pitch). The presentation's own cues (weapons,
// impacts, voices, steps) are synthesised by kind and variant. Loops (music,
// ambience) are rendered so that their end runs into their start: no click.
#include <cstdint>
#include <string>
#include <vector>

namespace dw::client {

enum class SoundKind { Shot, Hit, Pickup, Heal, Explosion, Click, Reload, Alert, Music, Ambience, Tone };
SoundKind soundKindFor(const std::string& clip);
bool loopsByKind(SoundKind k);  // music and ambience
// Mono samples in −1..1 at `rate` for a clip (deterministic per name).
std::vector<float> synthesize(const std::string& clip, int rate);

enum class Cue {
    PistolShot, LargeGunShot, MeleeWhoosh,
    ImpactBody, ImpactGround, ImpactWall,
    EnemyHurt, EnemyDeath, ZombieGroan, ZombieHurt, ZombieDeath,
    Footstep, Pickup, Potion, HouseDamage, UiClick,
    PlayerHurt, PlayerDeath, DeathSting, ImpactWood,
};
constexpr int kCueCount = 20;
constexpr int kCueVariants = 3;  // each cue in a few takes, so repeats do not drone
std::vector<float> synthesizeCue(Cue cue, int variant, int rate);

}  // namespace dw::client
