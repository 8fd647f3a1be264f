#pragma once
// The game's character: role fields, per-frame key copies, the kill-all check,
// death bookkeeping before the kit's own death handling, delayed removal and
// stronger gravity.
#include <string>

#include "engine/routine.h"
#include "engine/store.h"
#include "kit/character.h"

class KitCharacter : public dw::kit::Character {
public:
    int totalalive = 0;
    int tipo = 0;          // 1 the player's character, 2 dies on the kill-all signal
    int zombies = 0;
    int modojogo = 0;      // 0 battle fighter, 2 wave enemy, 4 structure
    int morretodos = 0;
    int podemorrer = 0;
    dw::ObjRef explode;
    dw::ObjRef torre;
    int score = 0;
    int onda = 0;
    int xp = 0;
    static void describe(dw::ScriptInfo<KitCharacter>& s);

    void start() override;
    void update() override;
    void deathEntry() override;
    dw::Routine deletar();

    // A key read without hashing its name every frame: the store keeps each
    // value at a fixed place once the key exists (keys are never removed), and a
    // missing key is looked up again only once the store has gained keys.
    struct KeyRead {
        const dw::SettingsStore* store = nullptr;
        const dw::SettingsStore::Value* value = nullptr;
        size_t keysAtMiss = 0;
        KeyRead() = default;
        KeyRead(const KeyRead&) {}
        KeyRead& operator=(const KeyRead&) { store = nullptr; value = nullptr; return *this; }
        int read(const dw::SettingsStore& st, const std::string& key);
    };

private:
    KeyRead rXp_, rTotalalive_, rScore_, rOnda_, rZombies_, rMorretodos_;
};
DW_COMPONENT(KitCharacter)
