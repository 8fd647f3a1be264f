#pragma once
// The battle match manager: resets the battle keys, drops the player's hero
// and 15 opponents at random places, shows the alive count, the survival timer
// and the best time, declares the victory on the first frame that reads
// exactly one fighter alive, shows the placement when the player's character
// dies, and returns to the menu loader 4 s after either ending.
//
// Deaths and the alive count come from the kit hooks and the opponents' body
// scripts, through store keys only.
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ui.h"

namespace dw::game {

class gerenciarpartida : public dw::Script {
    DW_COMPONENT(gerenciarpartida)
public:
    // --- counts, timers and flags
    int totalalive = 0;    // copy of "totalalive"
    int encerra = 0;       // copy of "encerra" (1 = the player's character died)
    int colocacao = 0;     // placement shown on the end screen
    float tempo = 0;       // survival timer (s)
    float high = 0;        // copy of "high" (best victory time; 0 = none)
    int podeanalisar = 0;  // set-up done: the timer and the victory check run
    int pode = 0;          // the end screen has started the return
    int pode2 = 0;         // the victory has been handled
    int modo = 0;          // copy of "modo"
    int tipo1 = 0;         // drop height rule for modo 1: 0 high drop, 1 low drop
    int hero = 0;          // copy of "hero"
    int slot = 0;          // copy of "slot"

    // --- placement scratch and templates
    std::vector<dw::TemplateRef> inimigos;  // opponents to choose from (>= 42)
    int escolha = 0;
    float x = 0, y = 0, z = 0;  // last opponent's position
    float x1 = 0, z1 = 0;       // the hero's drop point
    dw::ObjRef heroeslocal;

    // --- labels and screens
    dw::Ref<dw::Text> totaltx, tmpotx, hightx, ranktx;
    dw::ObjRef telavenceu, telafinal;
    dw::ObjRef slotalerta1, slotalerta2, slotalerta3, slotalerta4;

    // --- hero objects, three per hero number
    dw::ObjRef hero1, hero2, hero3, hero4, hero5, hero6, hero7;
    dw::ObjRef hero1u, hero2u, hero3u, hero4u, hero5u, hero6u, hero7u;
    dw::ObjRef hero1u1, hero2u1, hero3u1, hero4u1, hero5u1, hero6u1, hero7u1;

    void awake() override;
    void start() override;
    void update() override;

    // Quit button: straight to the menu with the cursor freed.
    void sair();

    static void describe(dw::ScriptInfo<gerenciarpartida>& s);

private:
    dw::Routine chamar();
    dw::SceneObject* heroObject(int n, int which) const;  // which: 0 hero, 1 "u", 2 "u1"
    void victory();
};

}  // namespace dw::game
