#include "game/frontend/MANAGERMENU.h"

#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace {

void show(const dw::ObjRef& o, bool on) {
    if (dw::SceneObject* so = o.get()) so->setActive(on);
}
void write(const dw::Ref<dw::Text>& t, const std::string& s) {
    if (dw::Text* tx = t.get()) tx->text = s;
}

}  // namespace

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
    s.field("hero1", &MANAGERMENU::hero1);
    s.field("hero2", &MANAGERMENU::hero2);
    s.field("hero3", &MANAGERMENU::hero3);
    s.field("hero4", &MANAGERMENU::hero4);
    s.field("hero5", &MANAGERMENU::hero5);
    s.field("hero6", &MANAGERMENU::hero6);
    s.field("hero7", &MANAGERMENU::hero7);
    s.field("nametx", &MANAGERMENU::nametx);
    s.field("spedtx", &MANAGERMENU::spedtx);
    s.field("attackmeleetx", &MANAGERMENU::attackmeleetx);
    s.field("weapontx", &MANAGERMENU::weapontx);
    s.field("distanciatx", &MANAGERMENU::distanciatx);
    s.field("haealthtx", &MANAGERMENU::haealthtx);
    s.field("regetx", &MANAGERMENU::regetx);
    s.field("tipotx", &MANAGERMENU::tipotx);
    s.field("hero", &MANAGERMENU::hero);
    s.field("modojogo1", &MANAGERMENU::modojogo1);
    s.field("modojogo2", &MANAGERMENU::modojogo2);
    s.field("modo", &MANAGERMENU::modo);
    s.field("brilho", &MANAGERMENU::brilho);
    s.field("nobrilho", &MANAGERMENU::nobrilho);
    s.field("camera1", &MANAGERMENU::camera1);
    s.field("camera2", &MANAGERMENU::camera2);
    s.field("uihero", &MANAGERMENU::uihero);
    s.field("uimanin", &MANAGERMENU::uimanin);
    s.field("telaanima", &MANAGERMENU::telaanima);
    s.field("sliderlevel", &MANAGERMENU::sliderlevel);
    s.field("xp", &MANAGERMENU::xp);
    s.field("xptx", &MANAGERMENU::xptx);
    s.field("level", &MANAGERMENU::level);
    s.field("leveltx", &MANAGERMENU::leveltx);
    s.field("PODEUSAR", &MANAGERMENU::PODEUSAR);
    s.field("NOPODEUSAR", &MANAGERMENU::NOPODEUSAR);
    s.field("block", &MANAGERMENU::block);
    s.field("highscore", &MANAGERMENU::highscore);
    s.field("scoretx", &MANAGERMENU::scoretx);
    s.field("star", &MANAGERMENU::star);
    s.field("startx", &MANAGERMENU::startx);
    s.field("telarank", &MANAGERMENU::telarank);
    s.field("bonecorank", &MANAGERMENU::bonecorank);
    s.field("telamenu", &MANAGERMENU::telamenu);
    s.field("bonecomenu", &MANAGERMENU::bonecomenu);
    s.field("preco", &MANAGERMENU::preco);
    s.field("precotx", &MANAGERMENU::precotx);
    s.field("aviso", &MANAGERMENU::aviso);
    s.field("telainfo", &MANAGERMENU::telainfo);
    s.field("click", &MANAGERMENU::click);
    s.field("buy", &MANAGERMENU::buy);
    s.field("telaequipar", &MANAGERMENU::telaequipar);
    s.field("seleciona1", &MANAGERMENU::seleciona1);
    s.field("seleciona2", &MANAGERMENU::seleciona2);
    s.field("seleciona3", &MANAGERMENU::seleciona3);
    s.field("block1", &MANAGERMENU::block1);
    s.field("block2", &MANAGERMENU::block2);
    s.field("block3", &MANAGERMENU::block3);
    s.field("block4", &MANAGERMENU::block4);
    s.field("block5", &MANAGERMENU::block5);
    s.field("block6", &MANAGERMENU::block6);
    s.field("block7", &MANAGERMENU::block7);
    s.field("heroipodeusar1", &MANAGERMENU::heroipodeusar1);
    s.field("heroipodeusar2", &MANAGERMENU::heroipodeusar2);
    s.field("heroipodeusar3", &MANAGERMENU::heroipodeusar3);
    s.field("heroipodeusar4", &MANAGERMENU::heroipodeusar4);
    s.field("heroipodeusar5", &MANAGERMENU::heroipodeusar5);
    s.field("heroipodeusar6", &MANAGERMENU::heroipodeusar6);
    s.field("heroipodeusar7", &MANAGERMENU::heroipodeusar7);
    s.field("suportehero0", &MANAGERMENU::suportehero0);
    s.field("suportehero1", &MANAGERMENU::suportehero1);
    s.field("suportehero2", &MANAGERMENU::suportehero2);
    s.field("area", &MANAGERMENU::area);

    s.method("chamarheros", &MANAGERMENU::chamarheros);
    s.method("chamarmenu", &MANAGERMENU::chamarmenu);
    s.method("passar1", &MANAGERMENU::passar1);
    s.method("passar12", &MANAGERMENU::passar12);
    s.method("botaopode", &MANAGERMENU::botaopode);
    s.method("nopodepode", &MANAGERMENU::nopodepode);
    s.method("chamarinfo", &MANAGERMENU::chamarinfo);
    s.method("chamar_telaequipar", &MANAGERMENU::chamar_telaequipar);
    s.method("area0", &MANAGERMENU::area0);
    s.method("area1", &MANAGERMENU::area1);
    s.method("area2", &MANAGERMENU::area2);
    s.method("slothero1", &MANAGERMENU::slothero1);
    s.method("slothero2", &MANAGERMENU::slothero2);
    s.method("slothero3", &MANAGERMENU::slothero3);
    s.method("slothero4", &MANAGERMENU::slothero4);
    s.method("slothero5", &MANAGERMENU::slothero5);
    s.method("slothero6", &MANAGERMENU::slothero6);
    s.method("slothero7", &MANAGERMENU::slothero7);
    s.method("sair", &MANAGERMENU::sair);
    s.method("escoolha0", &MANAGERMENU::escoolha0);
    s.method("escoolha1", &MANAGERMENU::escoolha1);
    s.method("playnow", &MANAGERMENU::playnow);
    s.method("abrirank", &MANAGERMENU::abrirank);
    s.method("fecharrank", &MANAGERMENU::fecharrank);
    s.method("chamrran", &MANAGERMENU::chamrran);
}
DW_REGISTER(MANAGERMENU);

dw::ObjRef& MANAGERMENU::figure(int n) {
    dw::ObjRef* all[7] = {&hero1, &hero2, &hero3, &hero4, &hero5, &hero6, &hero7};
    return *all[n - 1];
}
dw::ObjRef& MANAGERMENU::ownedMarker(int n) {
    dw::ObjRef* all[7] = {&heroipodeusar1, &heroipodeusar2, &heroipodeusar3, &heroipodeusar4,
                          &heroipodeusar5, &heroipodeusar6, &heroipodeusar7};
    return *all[n - 1];
}
int& MANAGERMENU::ownership(int n) {
    int* all[7] = {&block1, &block2, &block3, &block4, &block5, &block6, &block7};
    return *all[n - 1];
}

void MANAGERMENU::awake() {
    auto& st = store();
    hero = st.get(dw::keys::hero);
    engine().setTimeScale(1.0f);
    input().cursorLocked = false;
    input().cursorVisible = true;
    st.set(dw::keys::tutorial, 1);
    st.set(dw::keys::morretodos, 0);
}

void MANAGERMENU::update() {
    auto& st = store();

    xp = st.get(dw::keys::xp);
    write(xptx, std::to_string(xp) + "/100");
    if (dw::Slider* s = sliderlevel.get()) {
        s->maxValue = 100;
        s->setValue(static_cast<float>(xp));
    }

    level = st.get(dw::keys::level);
    write(leveltx, std::to_string(level));

    // One level per frame at most; what lies above 100 is dropped.
    if (xp >= 100) {
        st.set(dw::keys::xp, 0);
        level = level + 1;
        st.set(dw::keys::level, level);
    }

    star = st.get(dw::keys::star);
    write(startx, std::to_string(star));
    highscore = st.get(dw::keys::highscore);
    write(scoretx, std::to_string(highscore));

    dw::SceneObject* heroScreen = uihero.get();
    if (!heroScreen || !heroScreen->activeSelf()) hero = st.get(dw::keys::hero);

    // The mode copy of the previous frame drives the highlight.
    show(brilho, modo == 0);
    show(nobrilho, modo != 0);

    for (int n = 1; n <= 7; ++n) ownership(n) = st.get(dw::keys::block(n));
    suportehero0 = st.get(dw::keys::suportehero(0));
    suportehero1 = st.get(dw::keys::suportehero(1));
    suportehero2 = st.get(dw::keys::suportehero(2));

    // Hero 4's marker is always on, owned or not.
    for (int n = 1; n <= 7; ++n) show(ownedMarker(n), n == 4 || ownership(n) == 2);

    show(seleciona1, area == 0);
    show(seleciona2, area == 1);
    show(seleciona3, area == 2);

    write(precotx, std::to_string(preco));

    modo = st.get(dw::keys::modojogo);

    block = st.get(dw::keys::block(hero));
    show(PODEUSAR, block == 2);
    show(NOPODEUSAR, block != 2);

    show(modojogo1, modo == 0);
    show(modojogo2, modo == 1);

    for (int n = 1; n <= 7; ++n) show(figure(n), n == hero);
    if (hero >= 1 && hero <= 7) {
        const RosterEntry& r = roster[hero - 1];
        write(nametx, r.name);
        write(spedtx, r.speed);
        write(attackmeleetx, r.melee);
        write(weapontx, r.fire);
        write(distanciatx, r.distance);
        write(haealthtx, r.health);
        write(regetx, r.regeneration);
        write(tipotx, r.kind);
        preco = r.price;
    }
}

void MANAGERMENU::chamarheros() {
    show(camera1, false);
    show(camera2, true);
    show(uihero, true);
    show(uimanin, true);
    if (auto* a = telaanima.get()) a->play("grande1");
}

void MANAGERMENU::chamarmenu() {
    show(camera2, false);
    show(camera1, true);
    show(uihero, false);
    show(uimanin, true);
    if (auto* a = telaanima.get()) a->play("grande2");
    hero = store().get(dw::keys::hero);
}

void MANAGERMENU::passar1() {
    hero = hero + 1;
    if (hero > 7) hero = 1;
}

void MANAGERMENU::passar12() {
    hero = hero - 1;
    if (hero < 1) hero = 7;
}

void MANAGERMENU::botaopode() {
    store().set(dw::keys::hero, hero);
    if (auto* c = click.get()) c->play();
}

void MANAGERMENU::nopodepode() {
    if (star < preco) {
        show(aviso, true);
        show(telainfo, false);
        show(uihero, false);
        return;
    }
    // No ownership test: buying an owned hero spends its price again.
    star = star - preco;
    store().set(dw::keys::star, star);
    store().set(dw::keys::block(hero), 2);
    if (auto* b = buy.get()) b->play();
}

void MANAGERMENU::chamarinfo() {
    if (auto* a = telaanima.get()) a->play("grande1");
}

void MANAGERMENU::chamar_telaequipar() { show(telaequipar, true); }

void MANAGERMENU::setArea(int n) {
    area = n;
    store().set(dw::keys::area, n);
    if (auto* c = click.get()) c->play();
}
void MANAGERMENU::area0() { setArea(0); }
void MANAGERMENU::area1() { setArea(1); }
void MANAGERMENU::area2() { setArea(2); }

void MANAGERMENU::putInArea(int heroNumber, int owned, bool needsOwnership) {
    if (needsOwnership && owned != 2) return;
    store().set(dw::keys::suportehero(area), heroNumber);
    if (area == 0) store().set(dw::keys::hero, heroNumber);
}
void MANAGERMENU::slothero1() { putInArea(1, block1, true); }
void MANAGERMENU::slothero2() { putInArea(2, block2, true); }
void MANAGERMENU::slothero3() { putInArea(3, block3, true); }
void MANAGERMENU::slothero4() { putInArea(4, block4, false); }
void MANAGERMENU::slothero5() { putInArea(5, block5, true); }
void MANAGERMENU::slothero6() { putInArea(6, block6, true); }
void MANAGERMENU::slothero7() { putInArea(7, block7, true); }

void MANAGERMENU::sair() { store().set(dw::keys::hero, suportehero0); }

void MANAGERMENU::escoolha0() { store().set(dw::keys::modojogo, 0); }
void MANAGERMENU::escoolha1() { store().set(dw::keys::modojogo, 1); }

void MANAGERMENU::playnow() {
    if (modo != 1) {
        loadScene(dw::scenes::loadgame0);
    } else if (suportehero0 != 0 && suportehero1 != 0 && suportehero2 != 0) {
        loadScene(dw::scenes::loadgame1);
    } else {
        show(telaequipar, true);
    }
}

void MANAGERMENU::abrirank() {
    show(telarank, true);
    show(bonecorank, true);
    show(telamenu, false);
    show(bonecomenu, false);
}

void MANAGERMENU::fecharrank() {
    show(telarank, false);
    show(bonecorank, false);
    show(telamenu, true);
    show(bonecomenu, true);
}

void MANAGERMENU::chamrran() { loadScene(dw::scenes::rank); }
