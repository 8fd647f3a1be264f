#pragma once
// The wave-defence match controller: resets the match keys, shows the chosen
// hero, brings the waves on their own timers, mirrors the shared counters on
// the HUD, handles healing, rewards cleared waves, watches the three houses and
// ends the match (end screen, kill-all signal, slow motion, then "rank").
//
// Everything it shares with other scripts goes through store keys: enemy
// deaths and score per kill come from the kit hooks, prizes from the pickups.
#include <string>

#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/ui.h"

namespace dw::game {

class waves : public dw::Script {
    DW_COMPONENT(waves)
public:
    // --- spawn scratch and templates
    float x = 0, y = 0, z = 0;
    int modo = 0;               // spawn side drawn for the last enemy, 0..7
    dw::TemplateRef inimigos;   // the enemy every wave copies
    dw::TemplateRef bonus;      // the prize placed after a cleared wave
    int monstros = 0;           // enemies the next wave brings
    int totalbonus = 0;         // prizes placed by the last placement

    // --- copies of store keys
    int zombies = 0, onda = 0, score = 0, star = 0, elixir = 0, saude = 0;
    int highscore = 0, slot = 0, morretodos = 0, hero = 0, hero11 = 0;

    // --- timers and flags
    float tempo = 0;    // between-wave countdown; also the next wave's wait
    float tempo2 = 0;   // collect window after a cleared wave
    int podemeta = 0;   // the cleared-wave reward is armed
    int podecurar = 0;  // a potion was used in this wave
    int podecasa1 = 0, podecasa2 = 0, podecasa3 = 0;  // house alerts raised

    // --- HUD labels
    dw::Ref<dw::Text> wavetx, zombiestx, nexttx, scoretx, startx, tempo2tx, elixirtx, saudetx;

    // --- hero objects (index 1..7) and heal objects
    dw::ObjRef hero1, hero2, hero3, hero4, hero5, hero6, hero7;
    dw::ObjRef hero1u, hero2u, hero3u, hero4u, hero5u, hero6u, hero7u;
    dw::ObjRef hero1u1, hero2u1, hero3u1, hero4u1, hero5u1, hero6u1, hero7u1;
    dw::ObjRef cura1, cura2, cura3, cura4, cura5, cura6, cura7;

    // --- notices, music, cameras, houses
    dw::ObjRef meta, meta2, coletar, presente, final;
    dw::ObjRef alerta1, alerta2, alerta3, avisopracurar, avisonapode;
    dw::ObjRef slotalerta1, slotalerta2, slotalerta3, slotalerta4;
    dw::ObjRef musicaintro, musicaaction, musicaboss;
    dw::ObjRef novacam, todascam;
    dw::ObjRef casa, casa2, casa3;
    dw::Ref<dw::AudioSource> chega;

    void awake() override;
    void update() override;

    // Buttons.
    void chamarCura();
    void sair111();
    void SAIR();

    static void describe(dw::ScriptInfo<waves>& s);

private:
    // The frame's steps, in update()'s order.
    void takeHeroAndPotion();
    void refreshScore();
    void refreshSupplies();
    void checkWaveCleared();
    void checkKillAll();
    void checkHouses();
    void refreshMusic();
    void refreshCounters();

    void heal();            // the heal action from its potion check on
    void spawnEnemies();
    dw::SceneObject* heroObject(int n, int which) const;  // which: 0 hero, 1 "u", 2 "u1"
    dw::SceneObject* healObject(int n) const;

    dw::Routine onda1();
    dw::Routine onda2();
    dw::Routine camerasok();
    dw::Routine coletando();
    dw::Routine coletando2();
    dw::Routine gerarbonus();
    dw::Routine Desligar();
    dw::Routine desligar2();
    dw::Routine fechar();
    dw::Routine desligacura();
    dw::Routine saindo();
};

}  // namespace dw::game
