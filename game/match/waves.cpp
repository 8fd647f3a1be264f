#include "game/match/waves.h"

#include "game/state/format.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

using dw::ObjRef;
using dw::Routine;
namespace keys = dw::keys;

namespace {

// Scene data may leave an object out; the rules then simply skip it (the
// missing reference is reported once at match start).
void setActive(const ObjRef& o, bool on) {
    if (dw::SceneObject* p = o.get()) p->setActive(on);
}
void show(const dw::Ref<dw::Text>& label, const std::string& text) {
    if (dw::Text* t = label.get()) t->text = text;
}
bool gone(const ObjRef& house) { return !house; }

}  // namespace

void waves::describe(dw::ScriptInfo<waves>& s) {
    s.field("x", &waves::x);
    s.field("y", &waves::y);
    s.field("z", &waves::z);
    s.field("modo", &waves::modo);
    s.field("inimigos", &waves::inimigos);
    s.field("bonus", &waves::bonus);
    s.field("monstros", &waves::monstros);
    s.field("totalbonus", &waves::totalbonus);
    s.field("zombies", &waves::zombies);
    s.field("onda", &waves::onda);
    s.field("score", &waves::score);
    s.field("star", &waves::star);
    s.field("elixir", &waves::elixir);
    s.field("saude", &waves::saude);
    s.field("highscore", &waves::highscore);
    s.field("slot", &waves::slot);
    s.field("morretodos", &waves::morretodos);
    s.field("hero", &waves::hero);
    s.field("hero11", &waves::hero11);
    s.field("tempo", &waves::tempo);
    s.field("tempo2", &waves::tempo2);
    s.field("podemeta", &waves::podemeta);
    s.field("podecurar", &waves::podecurar);
    s.field("podecasa1", &waves::podecasa1);
    s.field("podecasa2", &waves::podecasa2);
    s.field("podecasa3", &waves::podecasa3);
    s.field("wavetx", &waves::wavetx);
    s.field("zombiestx", &waves::zombiestx);
    s.field("nexttx", &waves::nexttx);
    s.field("scoretx", &waves::scoretx);
    s.field("startx", &waves::startx);
    s.field("tempo2tx", &waves::tempo2tx);
    s.field("elixirtx", &waves::elixirtx);
    s.field("saudetx", &waves::saudetx);
    s.field("hero1", &waves::hero1);
    s.field("hero2", &waves::hero2);
    s.field("hero3", &waves::hero3);
    s.field("hero4", &waves::hero4);
    s.field("hero5", &waves::hero5);
    s.field("hero6", &waves::hero6);
    s.field("hero7", &waves::hero7);
    s.field("hero1u", &waves::hero1u);
    s.field("hero2u", &waves::hero2u);
    s.field("hero3u", &waves::hero3u);
    s.field("hero4u", &waves::hero4u);
    s.field("hero5u", &waves::hero5u);
    s.field("hero6u", &waves::hero6u);
    s.field("hero7u", &waves::hero7u);
    s.field("hero1u1", &waves::hero1u1);
    s.field("hero2u1", &waves::hero2u1);
    s.field("hero3u1", &waves::hero3u1);
    s.field("hero4u1", &waves::hero4u1);
    s.field("hero5u1", &waves::hero5u1);
    s.field("hero6u1", &waves::hero6u1);
    s.field("hero7u1", &waves::hero7u1);
    s.field("cura1", &waves::cura1);
    s.field("cura2", &waves::cura2);
    s.field("cura3", &waves::cura3);
    s.field("cura4", &waves::cura4);
    s.field("cura5", &waves::cura5);
    s.field("cura6", &waves::cura6);
    s.field("cura7", &waves::cura7);
    s.field("meta", &waves::meta);
    s.field("meta2", &waves::meta2);
    s.field("coletar", &waves::coletar);
    s.field("presente", &waves::presente);
    s.field("final", &waves::final);
    s.field("alerta1", &waves::alerta1);
    s.field("alerta2", &waves::alerta2);
    s.field("alerta3", &waves::alerta3);
    s.field("avisopracurar", &waves::avisopracurar);
    s.field("avisonapode", &waves::avisonapode);
    s.field("slotalerta1", &waves::slotalerta1);
    s.field("slotalerta2", &waves::slotalerta2);
    s.field("slotalerta3", &waves::slotalerta3);
    s.field("slotalerta4", &waves::slotalerta4);
    s.field("musicaintro", &waves::musicaintro);
    s.field("musicaaction", &waves::musicaaction);
    s.field("musicaboss", &waves::musicaboss);
    s.field("novacam", &waves::novacam);
    s.field("todascam", &waves::todascam);
    s.field("casa", &waves::casa);
    s.field("casa2", &waves::casa2);
    s.field("casa3", &waves::casa3);
    s.field("chega", &waves::chega);
    s.method("chamarCura", &waves::chamarCura);
    s.method("sair111", &waves::sair111);
    s.method("SAIR", &waves::SAIR);
    // Without these the match cannot spawn, reward or end: refuse such a scene at load.
    s.require({"inimigos", "bonus", "casa", "casa2", "casa3", "final", "chega"});
}
DW_REGISTER(waves);

dw::SceneObject* waves::heroObject(int n, int which) const {
    const ObjRef* table[3][7] = {
        {&hero1, &hero2, &hero3, &hero4, &hero5, &hero6, &hero7},
        {&hero1u, &hero2u, &hero3u, &hero4u, &hero5u, &hero6u, &hero7u},
        {&hero1u1, &hero2u1, &hero3u1, &hero4u1, &hero5u1, &hero6u1, &hero7u1}};
    if (n < 1 || n > 7 || which < 0 || which > 2) return nullptr;
    return table[which][n - 1]->get();
}

dw::SceneObject* waves::healObject(int n) const {
    const ObjRef* table[7] = {&cura1, &cura2, &cura3, &cura4, &cura5, &cura6, &cura7};
    return (n >= 1 && n <= 7) ? table[n - 1]->get() : nullptr;
}

// ------------------------------------------------------------ match start

void waves::awake() {
    // A scene without the objects the rules need is reported by name, once.
    std::string missing;
    auto need = [&missing](bool present, const char* name) {
        if (!present) missing += missing.empty() ? name : std::string(", ") + name;
    };
    need(bool(inimigos), "inimigos");
    need(bool(bonus), "bonus");
    need(bool(casa), "casa");
    need(bool(casa2), "casa2");
    need(bool(casa3), "casa3");
    need(bool(final), "final");
    need(bool(chega), "chega");
    if (!missing.empty()) log().error("waves on '" + object()->path() + "': scene data missing: " + missing);

    store().set(keys::morretodos, 0);
    store().set(keys::saude, 1);
    store().set(keys::elixir, 0);
    store().set(keys::score, 0);
    store().set(keys::onda, 0);
    // The hero starts alive: the flag its death raises (a lost battle leaves it 1) is cleared.
    store().set(keys::encerra, 0);
    engine().setTimeScale(1.0f);
    monstros = random().range(4, 12);
    store().set(keys::zombies, 4);
    tempo = 30.0f;
    y = 2.0f;
    startRoutine(onda1());
    startRoutine(camerasok());
    hero = store().get(keys::hero);
    for (int n = 1; n <= 7; ++n)
        for (int which = 0; which < 3; ++which)
            if (dw::SceneObject* o = heroObject(n, which)) o->setActive(hero == n);
}

// ------------------------------------------------------------ each frame

void waves::update() {
    dw::SettingsStore& st = store();
    hero11 = st.get(keys::hero);                                            // 1
    if (input().getKeyUp("h") && st.get(keys::saude) >= 1) heal();            // 2
    onda = st.get(keys::onda);                                              // 3
    score = st.get(keys::score);
    st.set(keys::CurrentScore, score);
    st.set(keys::CurrentScore2, hero11);
    highscore = st.get(keys::highscore);                                    // 4
    if (score > highscore) st.set(keys::highscore, score);
    show(scoretx, std::to_string(score));                                      // 5
    elixir = st.get(keys::elixir);                                          // 6
    saude = st.get(keys::saude);
    show(saudetx, std::to_string(saude));
    show(elixirtx, std::to_string(elixir));
    show(tempo2tx, dw::format::hashes(tempo2, "##"));
    if (podemeta == 1 && zombies <= 0) {                                       // 7
        tempo2 = 30.0f;
        setActive(meta, true);
        startRoutine(Desligar());
        star = dw::addToKey(st, keys::star, 5);
        podemeta = 0;
        startRoutine(coletando());
        setActive(presente, true);
    }
    if (tempo2 > 0) tempo2 -= deltaTime();                                     // 8
    else setActive(presente, false);
    morretodos = st.get(keys::morretodos);                                  // 9
    if (morretodos == 1) {
        startRoutine(saindo());
        st.set(keys::morretodos, 0);
    }
    if (gone(casa) && gone(casa2) && gone(casa3)) {                            // 10
        setActive(final, true);
        st.set(keys::morretodos, 1);
        engine().setTimeScale(0.5f);
    }
    struct House { const ObjRef* house; int* flag; const ObjRef* alert; };     // 11
    const House houses[3] = {{&casa, &podecasa1, &alerta1}, {&casa2, &podecasa2, &alerta2},
                             {&casa3, &podecasa3, &alerta3}};
    for (const House& h : houses) {
        if (gone(*h.house) && *h.flag == 0) {
            *h.flag = 1;
            setActive(*h.alert, true);
            startRoutine(desligar2());
        }
    }
    if (zombies <= 0) {                                                        // 12
        setActive(musicaaction, false);
        setActive(musicaintro, true);
    }
    star = st.get(keys::star);                                              // 13
    show(startx, std::to_string(star));
    show(nexttx, "Next Wave in " + dw::format::hashes(tempo, "##") + " seconds");  // 14
    if (tempo >= 0) tempo -= deltaTime();                                      // 15
    else tempo = 60.0f + 2.0f * static_cast<float>(onda);
    zombies = st.get(keys::zombies);                                        // 16
    show(wavetx, std::to_string(onda));
    show(zombiestx, std::to_string(zombies));
    slot = st.get(keys::slot);                                              // 17
    setActive(slotalerta1, slot == 0);
    setActive(slotalerta2, slot == 1);
    setActive(slotalerta3, slot == 2);
    setActive(slotalerta4, slot == 3);
}

// ------------------------------------------------------------ buttons

void waves::chamarCura() {
    if (store().get(keys::saude) < 1) return;
    heal();
}

void waves::heal() {
    if (store().get(keys::encerra) == 1) return;  // a dead hero drinks nothing: no potion is spent
    if (podecurar != 0) {
        setActive(avisonapode, true);
        startRoutine(fechar());
        return;
    }
    setActive(avisopracurar, true);
    startRoutine(desligacura());
    if (dw::SceneObject* c = healObject(hero)) c->setActive(true);
    podecurar = 1;
    // From the stored count, as every counter: a potion picked up in this frame must not be lost.
    saude = dw::addToKey(store(), keys::saude, -1);
}

void waves::sair111() {
    store().set(keys::CurrentScore, score);
    store().set(keys::CurrentScore2, hero11);
    loadScene(dw::scenes::rank);
}

void waves::SAIR() { loadScene(dw::scenes::loadmenu); }

// ------------------------------------------------------------ routines

void waves::spawnEnemies() {
    const dw::SceneObject* proto = inimigos.get();
    for (int i = 0; i < monstros; ++i) {
        // From the stored count: a death earlier in this frame must not be undone.
        zombies = dw::addToKey(store(), keys::zombies, 1);
        modo = random().range(0, 7);
        switch (modo % 4) {
            case 0: x = random().range(-8.0f, 38.0f); z = -28.0f; break;
            case 1: x = 50.0f; z = random().range(-21.0f, 57.0f); break;
            case 2: x = random().range(-13.0f, 48.0f); z = 57.0f; break;
            default: x = -13.0f; z = random().range(-31.0f, 57.0f); break;
        }
        if (proto) instantiate(*proto, {x, y, z}, dw::Quat::identity());
    }
}

Routine waves::onda1() {
    co_await dw::wait(30.0f);
    podemeta = 1;
    onda = onda + 1;
    store().set(keys::onda, onda);
    startRoutine(onda2());
    setActive(musicaintro, false);
    setActive(musicaaction, true);
    if (chega) chega->play();
    spawnEnemies();
}

Routine waves::onda2() {
    co_await dw::wait(tempo);
    podecurar = 0;
    monstros = onda + random().range(4, 15);
    podemeta = 1;
    tempo = static_cast<float>(onda) + 60.0f;
    if (zombies > 0) {
        setActive(meta2, true);
        startRoutine(Desligar());
    }
    onda = onda + 1;
    store().set(keys::onda, onda);
    bool boss = onda % 5 == 0;
    setActive(musicaaction, !boss);
    setActive(musicaboss, boss);
    setActive(musicaintro, false);
    startRoutine(onda2());
    if (chega) chega->play();
    spawnEnemies();
}

Routine waves::camerasok() {
    co_await dw::wait(6.0f);
    setActive(todascam, true);
    setActive(novacam, false);
}

Routine waves::coletando() {
    co_await dw::wait(5.0f);
    setActive(coletar, true);
    startRoutine(coletando2());
    startRoutine(gerarbonus());
}

Routine waves::coletando2() {
    co_await dw::wait(4.0f);
    setActive(coletar, false);
}

Routine waves::gerarbonus() {
    co_await dw::wait(1.0f);
    totalbonus = random().range(0, 5);
    const dw::SceneObject* proto = bonus.get();
    for (int i = 0; i < totalbonus; ++i) {
        x = static_cast<float>(random().range(12, 23));
        z = static_cast<float>(random().range(16, 31));
        y = random().range(1.0f, 10.0f);
        if (proto) instantiate(*proto, {x, y, z}, dw::Quat::identity());
    }
}

Routine waves::Desligar() {
    co_await dw::wait(4.0f);
    setActive(meta, false);
    setActive(meta2, false);
}

Routine waves::desligar2() {
    co_await dw::wait(3.0f);
    setActive(alerta1, false);
    setActive(alerta2, false);
    setActive(alerta3, false);
}

Routine waves::fechar() {
    co_await dw::wait(2.0f);
    setActive(avisonapode, false);
}

Routine waves::desligacura() {
    co_await dw::wait(4.0f);
    setActive(avisopracurar, false);
}

Routine waves::saindo() {
    co_await dw::wait(4.0f);
    store().set(keys::CurrentScore, score);
    store().set(keys::CurrentScore2, hero11);
    loadScene(dw::scenes::rank);
}
