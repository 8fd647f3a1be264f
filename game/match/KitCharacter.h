#pragma once
// The game's character: role fields, per-frame key copies, the kill-all check,
// death bookkeeping before the kit's own death handling, delayed removal and
// stronger gravity.
#include <string>

#include "engine/core/routine.h"
#include "kit/character.h"

namespace dw::game {

class KitCharacter : public dw::kit::Character {
    DW_COMPONENT(KitCharacter)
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
    // Every other living fighter shares this one's side (and there is one).
    bool onlyAlliesStand() const;
};

}  // namespace dw::game
