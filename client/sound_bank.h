#pragma once
// Every sound the game plays is synthesised, so the game needs no sample files.
// Scene sources name clips and say what they are (AudioSource::kind): shots,
// hits, pickups, healing, explosions, clicks, reloads, alerts, calm, tense or
// boss music, ambience; a source of no kind plays a tone of its clip's own
// pitch. The clip's name varies the sound within its kind. The presentation's own cues (weapons,
// impacts, voices, steps) are synthesised by kind and variant. Loops (music,
// ambience) are rendered so that their end runs into their start: no click.
#include <cstdint>
#include <string>
#include <vector>

namespace dw::client {

enum class SoundKind { Shot, Hit, Pickup, Heal, Explosion, Click, Reload, Alert, Music, TenseMusic, BossMusic, Ambience,
                       Tone };
// The kind a source's `kind` names ("shot", "music_tense", …); false for a name it does not know.
bool soundKindNamed(const std::string& name, SoundKind& kind);
SoundKind soundKindOf(const std::string& name);  // Tone for none or an unknown name
bool loopsByKind(SoundKind k);  // music and ambience
// Mono samples in −1..1 at `rate` for a clip of a kind (deterministic per name and kind).
std::vector<float> synthesize(const std::string& clip, SoundKind kind, int rate);

enum class Cue {
    PistolShot, LargeGunShot, MeleeWhoosh,
    ImpactBody, ImpactGround, ImpactWall,
    EnemyHurt, EnemyDeath, ZombieGroan, ZombieHurt, ZombieDeath,
    Footstep, Pickup, Potion, HouseDamage, UiClick,
    PlayerHurt, PlayerDeath, DeathSting, ImpactWood,
    FootstepGrass, FootstepWood, FootstepStone,  // Footstep itself is the step on dirt
};
constexpr int kCueCount = 23;
constexpr int kCueVariants = 3;  // each cue in a few takes, so repeats do not drone
std::vector<float> synthesizeCue(Cue cue, int variant, int rate);

}  // namespace dw::client
