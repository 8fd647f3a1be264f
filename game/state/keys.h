#pragma once
// Every key of the shared store, with its type and meaning. Scripts read and
// write these through SettingsStore directly; the names are the game's own.
#include <string>

namespace dw::keys {

// ---- Wave-defence match (reset when the match scene starts)
inline constexpr const char* onda = "onda";              // int: current wave, 0 before the first
inline constexpr const char* zombies = "zombies";        // int: wave enemies alive (4 at match start)
inline constexpr const char* score = "score";            // int: match score
inline constexpr const char* saude = "saude";            // int: health potions left (1 at match start)
inline constexpr const char* elixir = "elixir";          // int: elixir collected, shown only
inline constexpr const char* morretodos = "morretodos";  // int: 1 = all houses gone, every wave enemy dies

// ---- Battle match
inline constexpr const char* totalalive = "totalalive";  // int: fighters alive; the player wins at 1
inline constexpr const char* encerra = "encerra";        // int: 1 once the player's character has died

// ---- Hand-off from a finished match to the score screen
inline constexpr const char* CurrentScore = "CurrentScore";    // int: score to enter; <= 0 means none
inline constexpr const char* CurrentScore2 = "CurrentScore2";  // int: hero number with that score
inline constexpr const char* scoreAuto = "score###";           // int: never written, reads 0

// ---- Progress and choices (lasting)
inline constexpr const char* tutorial = "tutorial";    // int: 1 once the main menu has been reached
inline constexpr const char* hero = "hero";            // int: hero played, 1..7; 0 = none yet
inline constexpr const char* star = "star";            // int: stars (currency)
inline constexpr const char* xp = "xp";                // int: experience towards the next level
inline constexpr const char* level = "level";          // int: player level
inline constexpr const char* highscore = "highscore";  // int: best wave-defence score
inline constexpr const char* high = "high";            // float: best battle victory time (s), 0 = none
inline constexpr const char* modojogo = "modojogo";    // int: game mode 0 or 1
inline constexpr const char* modo = "modo";            // int: opponents 0 fighters, 1 zombies
inline constexpr const char* area = "area";            // int: support area being edited, 0..2
inline constexpr const char* slot = "slot";            // int: weapon icon 0 none, 1 melee, 2 pistol, 3 large
inline constexpr const char* escolha1 = "escolha1";    // int: outfit 0..14
inline constexpr const char* escolha2 = "escolha2";    // int: mask 0..30
inline constexpr const char* nomeuser = "nomeuser";    // string: the player's name

// ---- Score tables
inline constexpr const char* Highest = "Highest";      // int: best score ever handed to the score screen

// ---- Computed families: a fixed word and a number in plain decimal.
inline std::string suportehero(int area) { return "suportehero" + std::to_string(area); }  // int: hero in area
inline std::string ataque(int area) { return "ataque" + std::to_string(area); }            // int: weapon 0..2 of area
inline std::string block(int heroNumber) { return "block" + std::to_string(heroNumber); }  // int: 2 = owned
inline std::string nomeglobal(const std::string& position) { return "nomeglobal" + position; }   // string
inline std::string scoreglobal(const std::string& position) { return "scoreglobal" + position; } // string
// Score-table families put the number first.
inline std::string LScore(int row) { return std::to_string(row) + "LScore"; }          // int: local row score
inline std::string LScoreName(int row) { return std::to_string(row) + "LScoreName"; }  // string: local row name
inline std::string extraa(int row) { return std::to_string(row) + "extraa"; }          // int: local row hero
inline std::string GScore(int row) { return std::to_string(row) + "GScore"; }          // int: global row score
inline std::string GScoreName(int row) { return std::to_string(row) + "GScoreName"; }  // string: global row name
inline std::string extra(int rowNumber) { return std::to_string(rowNumber) + "extra"; } // int: global row hero

}  // namespace dw::keys

#include "engine/store.h"

namespace dw {

// Adds `delta` to the value the store holds now (not to a script's copy of it),
// so that two changes of one counter in the same frame both count; returns the
// new value for the script's copy.
inline int addToKey(SettingsStore& store, std::string_view key, int delta) {
    int value = store.getInt(key) + delta;
    store.setInt(key, value);
    return value;
}

}  // namespace dw
