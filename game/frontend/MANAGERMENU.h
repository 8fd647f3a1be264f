#pragma once
// The main menu: progress, the hero roster (browse, buy, pick), the game mode,
// the equipment screen's three areas and the way into a wave-defence match.
// It keeps nothing between visits; every frame it reads what it shows from the
// store and every choice is written back as a key at once.
#include <string>

#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/ui.h"

namespace dw::game {

class MANAGERMENU : public dw::Script {
    DW_COMPONENT(MANAGERMENU)
public:
    dw::ObjRef hero1, hero2, hero3, hero4, hero5, hero6, hero7;
    dw::Ref<dw::Text> nametx, spedtx, attackmeleetx, weapontx, distanciatx, haealthtx, regetx, tipotx;
    dw::Ref<dw::Text> escolhidotx;  // the SELECT button's label: "IN USE" on the hero in use
    dw::ObjRef porque;              // on the team screen: why PLAY opened it (a squad slot is empty)
    dw::Ref<dw::Text> infotx;       // the hero screen's strip: its hint, or after INFO the hero's figures
    std::string infoHint;           // the strip's own text, kept at start
    bool infoShown = false;
    int hero = 0;
    dw::ObjRef modojogo1, modojogo2;
    int modo = 0;
    dw::ObjRef brilho, nobrilho;
    dw::ObjRef camera1, camera2;
    dw::ObjRef uihero, uimanin;
    dw::Ref<dw::Animation> telaanima;
    dw::Ref<dw::Slider> sliderlevel;
    int xp = 0;
    dw::Ref<dw::Text> xptx;
    int level = 0;
    dw::Ref<dw::Text> leveltx;
    dw::ObjRef PODEUSAR, NOPODEUSAR;
    int block = 0;
    int highscore = 0;
    dw::Ref<dw::Text> scoretx;
    int star = 0;
    dw::Ref<dw::Text> startx;
    dw::ObjRef telarank, bonecorank, telamenu, bonecomenu;
    int preco = 0;
    dw::Ref<dw::Text> precotx;
    dw::ObjRef aviso, telainfo;
    dw::Ref<dw::AudioSource> click, buy;
    dw::ObjRef telaequipar;
    dw::ObjRef seleciona1, seleciona2, seleciona3;
    int block1 = 0, block2 = 0, block3 = 0, block4 = 0, block5 = 0, block6 = 0, block7 = 0;
    dw::ObjRef heroipodeusar1, heroipodeusar2, heroipodeusar3, heroipodeusar4, heroipodeusar5,
        heroipodeusar6, heroipodeusar7;
    int suportehero0 = 0, suportehero1 = 0, suportehero2 = 0;
    int area = 0;

    void awake() override;
    void update() override;

    void chamarheros();
    void chamarmenu();
    void passar1();
    void passar12();
    void botaopode();
    void nopodepode();
    void chamarinfo();
    void chamar_telaequipar();
    void area0();
    void area1();
    void area2();
    void slothero1();
    void slothero2();
    void slothero3();
    void slothero4();
    void slothero5();
    void slothero6();
    void slothero7();
    void sair();
    void escoolha0();
    void escoolha1();
    void playnow();
    void abrirank();
    void fecharrank();
    void chamrran();

    // One row of the roster: display labels and the price in stars.
    struct RosterEntry {
        const char* name;
        const char* speed;
        const char* melee;
        const char* fire;
        const char* distance;
        const char* health;
        const char* regeneration;
        const char* kind;
        int price;
    };
    static const RosterEntry roster[7];

    static void describe(dw::ScriptInfo<MANAGERMENU>& s);

private:
    void setArea(int n);
    void putInArea(int heroNumber, int ownership, bool needsOwnership);
    dw::ObjRef& figure(int n);
    dw::ObjRef& ownedMarker(int n);
    int& ownership(int n);
};

}  // namespace dw::game
