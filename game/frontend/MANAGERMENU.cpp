#include "game/frontend/MANAGERMENU.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

// Entry n - 1 belongs to hero n, so the order must match hero1 .. hero7 and the block keys. The
// texts are shown as they stand; the last number is the price in stars that update copies into
// preco.
const MANAGERMENU::RosterEntry MANAGERMENU::roster[7] = {
    {"Ranger", "Speed: 1.2  m/sec", "Attack Melee Damage: 50", "Attack Fire Damage: 35",
     "Distance fire : 40 m", "Health: 700 HP", "Regeneration: 5 life/sec", "Shooter", 0},
    {"Jimmy", "Speed: 1.2  m/sec", "Attack Melee Damage: 20", "Attack Fire Damage: 25",
     "Distance fire : 50 m", "Health: 700 HP", "Regeneration: 4 life/sec", "Shooter", 0},
    {"Khatani", "Speed: 1.3  m/sec", "Attack Melee Damage: 70", "Attack Fire Damage: 140",
     "Distance fire : 1000 m", "Health: 450 HP", "Regeneration: 2 life/sec", "Sniper", 0},
    {"Metalbird", "Speed: 1.0  m/sec", "Attack Melee Damage: 35", "Attack Fire Damage: 35",
     "Distance fire : 200 m", "Health: 1000 HP", "Regeneration: 1 life/sec", "Tank", 3000},
    {"Vulture", "Speed: 1.2  m/sec", "Attack Melee Damage: 50", "Attack Fire Damage: 15",
     "Distance fire : 200 m", "Health: 600 HP", "Regeneration: 3 life/sec", "Assassin", 1900},
    {"Spider", "Speed: 1.3  m/sec", "Attack Melee Damage: 35", "Attack Fire Damage: 70",
     "Distance fire : 120 m", "Health: 800 HP", "Regeneration: 6 life/sec", "Shooter", 2900},
    {"Shynna", "Speed: 1.5  m/sec", "Attack Melee Damage: 100", "Attack Fire Damage: 35",
     "Distance fire : 170 m", "Health: 700 HP", "Regeneration: 3 life/sec", "Assassin", 3200},
};

void MANAGERMENU::describe(dw::ScriptInfo<MANAGERMENU>& s) {
    DW_FIELDS(s, hero1, hero2, hero3, hero4, hero5, hero6, hero7, nametx, spedtx, attackmeleetx, weapontx);
    DW_FIELDS(s, escolhidotx, porque, infotx);
    DW_FIELDS(s, distanciatx, haealthtx, regetx, tipotx, hero, modojogo1, modojogo2, modo, brilho, nobrilho);
    DW_FIELDS(s, camera1, camera2, uihero, uimanin, telaanima, sliderlevel, xp, xptx, level, leveltx);
    DW_FIELDS(s, PODEUSAR, NOPODEUSAR, block, highscore, scoretx, star, startx, telarank, bonecorank);
    DW_FIELDS(s, telamenu, bonecomenu, preco, precotx, aviso, telainfo, click, buy, telaequipar, seleciona1);
    DW_FIELDS(s, seleciona2, seleciona3, block1, block2, block3, block4, block5, block6, block7);
    DW_FIELDS(s, heroipodeusar1, heroipodeusar2, heroipodeusar3, heroipodeusar4, heroipodeusar5);
    DW_FIELDS(s, heroipodeusar6, heroipodeusar7, suportehero0, suportehero1, suportehero2, area);

    DW_METHODS(s, chamarheros, chamarmenu, passar1, passar12, botaopode, nopodepode, chamarinfo);
    DW_METHODS(s, chamar_telaequipar, area0, area1, area2, slothero1, slothero2, slothero3, slothero4);
    DW_METHODS(s, slothero5, slothero6, slothero7, sair, escoolha0, escoolha1, playnow, abrirank, fecharrank);
    DW_METHODS(s, chamrran);
}
DW_REGISTER(MANAGERMENU);

// Hero numbers start at 1, so n must be in 1 .. 7; nothing here checks it.
dw::ObjRef& MANAGERMENU::figure(int n) {
    dw::ObjRef* all[7] = {&hero1, &hero2, &hero3, &hero4, &hero5, &hero6, &hero7};
    return *all[n - 1];
}
dw::ObjRef& MANAGERMENU::ownedMarker(int n) {
    dw::ObjRef* all[7] = {&heroipodeusar1, &heroipodeusar2, &heroipodeusar3, &heroipodeusar4,
                          &heroipodeusar5, &heroipodeusar6, &heroipodeusar7};
    return *all[n - 1];
}
// Gives a reference so that update can refill block1 .. block7 in a loop. The value 2 means owned.
int& MANAGERMENU::ownership(int n) {
    int* all[7] = {&block1, &block2, &block3, &block4, &block5, &block6, &block7};
    return *all[n - 1];
}

void MANAGERMENU::awake() {
    auto& st = store();
    hero = st.get(dw::keys::hero);
    // Time scale and cursor belong to the engine, not to this script, so they are set here
    // whatever state they were in: the menu runs at normal speed with a free, visible cursor.
    engine().setTimeScale(1.0f);
    input().cursorLocked = false;
    input().cursorVisible = true;
    st.set(dw::keys::tutorial, 1);
    st.set(dw::keys::morretodos, 0);
}

void MANAGERMENU::update() {
    auto& st = store();

    xp = st.get(dw::keys::xp);
    setText(xptx, std::to_string(xp) + "/100");
    if (dw::Slider* s = sliderlevel.get()) {
        s->maxValue = 100;
        s->setValue(static_cast<float>(xp));
    }

    level = st.get(dw::keys::level);
    setText(leveltx, std::to_string(level));

    // One level per frame at most; what lies above 100 is dropped.
    if (xp >= 100) {
        st.set(dw::keys::xp, 0);
        level = level + 1;
        st.set(dw::keys::level, level);
    }

    star = st.get(dw::keys::star);
    setText(startx, std::to_string(star));
    highscore = st.get(dw::keys::highscore);
    setText(scoretx, std::to_string(highscore));

    dw::SceneObject* heroScreen = uihero.get();
    // Off the hero screen the browsed hero is the one in use; a failed
    // purchase's warning keeps the browsed one for when the screen comes back.
    dw::SceneObject* warning = aviso.get();
    const bool warned = warning && warning->activeSelf();
    if ((!heroScreen || !heroScreen->activeSelf()) && !warned) hero = st.get(dw::keys::hero);
    // The hero in use says so on its SELECT button.
    setText(escolhidotx, hero == st.get(dw::keys::hero) ? "IN USE" : "SELECT");

    // The mode copy of the previous frame drives the highlight.
    setActive(brilho, modo == 0);
    setActive(nobrilho, modo != 0);

    for (int n = 1; n <= 7; ++n) ownership(n) = st.get(dw::keys::block(n));
    suportehero0 = st.get(dw::keys::suportehero(0));
    suportehero1 = st.get(dw::keys::suportehero(1));
    suportehero2 = st.get(dw::keys::suportehero(2));

    // Hero 4's marker is always on, owned or not.
    for (int n = 1; n <= 7; ++n) setActive(ownedMarker(n), n == 4 || ownership(n) == 2);

    setActive(seleciona1, area == 0);
    setActive(seleciona2, area == 1);
    setActive(seleciona3, area == 2);

    setText(precotx, std::to_string(preco));

    modo = st.get(dw::keys::modojogo);

    block = st.get(dw::keys::block(hero));
    setActive(PODEUSAR, block == 2);
    setActive(NOPODEUSAR, block != 2);

    setActive(modojogo1, modo == 0);
    setActive(modojogo2, modo == 1);

    // A save that has had no first-run grant yet stands the hero the grant
    // gives on the pedestal; a team left without a hero shows none.
    const bool fresh = hero == 0 && ownership(1) != 2;
    const int standing = fresh ? 1 : hero;
    for (int n = 1; n <= 7; ++n) setActive(figure(n), n == standing);
    if (hero >= 1 && hero <= 7) {
        const RosterEntry& r = roster[hero - 1];
        setText(nametx, r.name);
        setText(spedtx, r.speed);
        setText(attackmeleetx, r.melee);
        setText(weapontx, r.fire);
        setText(distanciatx, r.distance);
        setText(haealthtx, r.health);
        setText(regetx, r.regeneration);
        setText(tipotx, r.kind);
        preco = r.price;
        // INFO: the hero's figures in one line, for the hero browsed.
        if (dw::Text* t = infotx.get()) {
            if (infoHint.empty()) infoHint = t->text;
            auto figure = [](const char* label) {
                std::string s = label;
                const size_t at = s.find(": ");
                return at == std::string::npos ? s : s.substr(at + 2);
            };
            setText(infotx, infoShown ? std::string(r.name) + ": " + figure(r.speed) + ", melee " + figure(r.melee) +
                                            ", fire " + figure(r.fire) + " at " + figure(r.distance) + ", " +
                                            figure(r.health) + ", +" + figure(r.regeneration)
                                      : infoHint);
        }
    }
}

// Once uihero is active, update stops reading the hero key, so browsing starts from the hero last
// copied.
void MANAGERMENU::chamarheros() {
    setActive(camera1, false);
    setActive(camera2, true);
    setActive(uihero, true);
    setActive(uimanin, true);
    if (auto* a = telaanima.get()) a->play("grande1");
}

void MANAGERMENU::chamarmenu() {
    setActive(camera2, false);
    setActive(camera1, true);
    setActive(uihero, false);
    setActive(uimanin, true);
    if (auto* a = telaanima.get()) a->play("grande2");
    hero = store().get(dw::keys::hero);
    infoShown = false;
}

// Moves only the cursor, with 7 followed by 1; the key stays as it is until botaopode.
void MANAGERMENU::passar1() {
    hero = hero + 1;
    if (hero > 7) hero = 1;
}

// The same in reverse: 1 is followed by 7.
void MANAGERMENU::passar12() {
    hero = hero - 1;
    if (hero < 1) hero = 7;
}

// Makes the browsed hero the saved one, which update and chamarmenu read back later.
void MANAGERMENU::botaopode() {
    store().set(dw::keys::hero, hero);
    if (auto* c = click.get()) c->play();
}

void MANAGERMENU::nopodepode() {
    if (star < preco) {
        setActive(aviso, true);
        setActive(telainfo, false);
        setActive(uihero, false);
        return;
    }
    // No ownership test: buying an owned hero spends its price again.
    star = dw::saturatingAdd(star, preco == INT32_MIN ? INT32_MAX : -preco);
    store().set(dw::keys::star, star);
    store().set(dw::keys::block(hero), 2);
    if (auto* b = buy.get()) b->play();
}

void MANAGERMENU::chamarinfo() {
    if (auto* a = telaanima.get()) a->play("grande1");
    infoShown = true;
}

void MANAGERMENU::chamar_telaequipar() {
    setActive(telaequipar, true);
    setActive(porque, false);
}

// Selects which of the three slots the slothero methods fill; update shows the choice through
// seleciona1 .. seleciona3.
void MANAGERMENU::setArea(int n) {
    area = n;
    store().set(dw::keys::area, n);
    if (auto* c = click.get()) c->play();
}
void MANAGERMENU::area0() { setArea(0); }
void MANAGERMENU::area1() { setArea(1); }
void MANAGERMENU::area2() { setArea(2); }

// Slot 0 also decides the saved hero: placing hero 5 with area 0 writes 5 to both suportehero(0)
// and the hero key, with area 1 only to suportehero(1). A hero that is needed but not owned leaves
// the store unchanged. Other slots are not compared, so one hero may fill several.
void MANAGERMENU::putInArea(int heroNumber, int owned, bool needsOwnership) {
    if (needsOwnership && owned != 2) return;
    store().set(dw::keys::suportehero(area), heroNumber);
    if (area == 0) store().set(dw::keys::hero, heroNumber);
}
void MANAGERMENU::slothero1() { putInArea(1, block1, true); }
void MANAGERMENU::slothero2() { putInArea(2, block2, true); }
void MANAGERMENU::slothero3() { putInArea(3, block3, true); }
// Hero 4 can be placed without being owned, matching its marker that is always on; block4 is
// ignored here.
void MANAGERMENU::slothero4() { putInArea(4, block4, false); }
void MANAGERMENU::slothero5() { putInArea(5, block5, true); }
void MANAGERMENU::slothero6() { putInArea(6, block6, true); }
void MANAGERMENU::slothero7() { putInArea(7, block7, true); }

// Brings the saved hero back to the one in slot 0, replacing whatever botaopode stored.
void MANAGERMENU::sair() { store().set(dw::keys::hero, suportehero0); }

void MANAGERMENU::escoolha0() { store().set(dw::keys::modojogo, 0); }
void MANAGERMENU::escoolha1() { store().set(dw::keys::modojogo, 1); }

void MANAGERMENU::playnow() {
    if (modo != 1) {
        loadScene(dw::scenes::loadgame0);
    } else if (suportehero0 != 0 && suportehero1 != 0 && suportehero2 != 0) {
        loadScene(dw::scenes::loadgame1);
    } else {
        setActive(telaequipar, true);
        setActive(porque, true);
    }
}

// Swaps the menu's objects for the ranking's within this scene; fecharrank is the exact reverse,
// so an object added to one belongs in the other.
void MANAGERMENU::abrirank() {
    setActive(telarank, true);
    setActive(bonecorank, true);
    setActive(telamenu, false);
    setActive(bonecomenu, false);
}

void MANAGERMENU::fecharrank() {
    setActive(telarank, false);
    setActive(bonecorank, false);
    setActive(telamenu, true);
    setActive(bonecomenu, true);
}

// Unlike abrirank, this leaves the menu for a scene of its own.
void MANAGERMENU::chamrran() { loadScene(dw::scenes::rank); }

}  // namespace dw::game
