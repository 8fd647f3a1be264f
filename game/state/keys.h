#pragma once
// Every key of the shared store, with its type and meaning. Scripts read and
// write these through SettingsStore directly (store().get(keys::onda)); the
// names are the game's own.
#include <string>

#include "engine/data/store.h"

namespace dw::keys {

// ---- Wave-defence match (reset when the match scene starts)
inline const IntKey onda{"onda"};              // int: current wave, 0 before the first
inline const IntKey zombies{"zombies"};        // int: wave enemies alive (4 at match start)
inline const IntKey score{"score"};            // int: match score
inline const IntKey saude{"saude"};            // int: health potions left (1 at match start)
inline const IntKey elixir{"elixir"};          // int: elixir collected, shown only
inline const IntKey morretodos{"morretodos"};  // int: 1 = all houses gone, every wave enemy dies

// ---- Battle match
inline const IntKey totalalive{"totalalive"};  // int: fighters alive; the player wins at 1
inline const IntKey encerra{"encerra"};        // int: 1 once the player's character has died
inline const IntKey soaliados{"soaliados"};    // int: 1 once only the player's allies stand: the battle is won

// ---- Hand-off from a finished match to the score screen
inline const IntKey CurrentScore{"CurrentScore"};    // int: score to enter; <= 0 means none
inline const IntKey CurrentScore2{"CurrentScore2"};  // int: hero number with that score
inline const IntKey scoreAuto{"score###"};           // int: never written, reads 0

// ---- Progress and choices (lasting)
inline const IntKey tutorial{"tutorial"};    // int: 1 once the main menu has been reached
inline const IntKey hero{"hero"};            // int: hero played, 1..7; 0 = none yet
inline const IntKey star{"star"};            // int: stars (currency)
inline const IntKey xp{"xp"};                // int: experience towards the next level
inline const IntKey level{"level"};          // int: player level
inline const IntKey highscore{"highscore"};  // int: best wave-defence score
inline const FloatKey high{"high"};          // float: best battle victory time (s), 0 = none
inline const IntKey modojogo{"modojogo"};    // int: game mode 0 or 1
inline const IntKey modo{"modo"};            // int: opponents 0 fighters, 1 zombies
inline const IntKey area{"area"};            // int: support area being edited, 0..2
inline const IntKey slot{"slot"};            // int: weapon icon 0 none, 1 melee, 2 pistol, 3 large
inline const IntKey escolha1{"escolha1"};    // int: outfit 0..14
inline const IntKey escolha2{"escolha2"};    // int: mask 0..30
inline const StringKey nomeuser{"nomeuser"};  // string: the player's name

// ---- Score tables
inline const IntKey Highest{"Highest"};      // int: best score ever handed to the score screen

// ---- Computed families: a fixed word and a number in plain decimal.
inline const KeyFamily<int32_t> suportehero{"suportehero", 0, 2};  // int: hero in area
inline const KeyFamily<int32_t> ataque{"ataque", 0, 2};            // int: weapon 0..2 of area
inline const KeyFamily<int32_t> block{"block", 1, 7};              // int: hero N owned when 2
// The position is the text of a score-board row's position label ("1", "2", ...).
inline const KeyFamily<std::string> nomeglobal{"nomeglobal", 1, 100};    // string
inline const KeyFamily<std::string> scoreglobal{"scoreglobal", 1, 100};  // string
// Score-table families put the number first.
inline const KeyFamily<int32_t> LScore{"LScore", 0, 99, KeyOrder::NumberFirst};              // int: local row score
inline const KeyFamily<std::string> LScoreName{"LScoreName", 0, 99, KeyOrder::NumberFirst};  // string: local row name
inline const KeyFamily<int32_t> extraa{"extraa", 0, 99, KeyOrder::NumberFirst};              // int: local row hero
inline const KeyFamily<int32_t> GScore{"GScore", 0, 99, KeyOrder::NumberFirst};              // int: global row score
inline const KeyFamily<std::string> GScoreName{"GScoreName", 0, 99, KeyOrder::NumberFirst};  // string: global row name
inline const KeyFamily<int32_t> extra{"extra", 0, 100, KeyOrder::NumberFirst};               // int: global row hero

}  // namespace dw::keys

namespace dw {

// Adds `delta` to the value the store holds now (not to a script's copy of it),
// so that two changes of one counter in the same frame both count; returns the
// new value for the script's copy.
// Counters stop at the ends of their range: a wrapped count would be saved as
// a player's stars or experience turned negative.
inline int saturatingAdd(int a, int b) {
    int sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT32_MAX : INT32_MIN;
}

inline int addToKey(SettingsStore& store, const IntKey& key, int delta) {
    const int value = saturatingAdd(store.get(key), delta);
    store.set(key, value);
    return value;
}

}  // namespace dw
