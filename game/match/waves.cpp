#include "game/match/waves.h"

#include "game/state/format.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

namespace {

// The same test by which awake reports a house missing, so an unset house counts as a fallen one.
bool gone(const ObjRef& house) { return !house; }

}  // namespace

void waves::describe(dw::ScriptInfo<waves>& s) {
    DW_FIELDS(s, x, y, z, modo, monstros, totalbonus);
    DW_FIELDS(s, zombies, onda, score, star, elixir, saude, highscore, slot, morretodos, hero, hero11);
    DW_FIELDS(s, tempo, tempo2, podemeta, podecurar, podecasa1, podecasa2, podecasa3);
    DW_FIELDS(s, wavetx, zombiestx, nexttx, scoretx, startx, tempo2tx, elixirtx, saudetx);
    DW_FIELDS(s, hero1, hero2, hero3, hero4, hero5, hero6, hero7);
    DW_FIELDS(s, hero1u, hero2u, hero3u, hero4u, hero5u, hero6u, hero7u);
    DW_FIELDS(s, hero1u1, hero2u1, hero3u1, hero4u1, hero5u1, hero6u1, hero7u1);
    DW_FIELDS(s, cura1, cura2, cura3, cura4, cura5, cura6, cura7);
    DW_FIELDS(s, meta, meta2, coletar, presente, alerta1, alerta2, alerta3, avisopracurar, avisonapode);
    DW_FIELDS(s, slotalerta1, slotalerta2, slotalerta3, slotalerta4, musicaintro, musicaaction, musicaboss);
    DW_FIELDS(s, novacam, todascam);
    // Without these the match cannot spawn, reward or end: refuse such a scene at load.
    DW_REQUIRED(s, inimigos, bonus, casa, casa2, casa3, final, chega);
    DW_METHODS(s, chamarCura, sair111, SAIR);
}
DW_REGISTER(waves);

// Picks the row by which and the column by n - 1, so (3, 1) gives hero3u. Numbers out of range
// give null, and callers must also expect null from an empty reference.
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
    // Joins the absent names with commas, so one log line covers them all; awake still carries on
    // with the set-up afterwards.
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
    // Step 10 of update halves the time scale when a match ends; this sets it back to full speed.
    engine().setTimeScale(1.0f);
    monstros = random().range(4, 12);
    store().set(keys::zombies, 4);
    // Equals the wait in onda1, so the label counts down to the first wave while the routine keeps
    // its own time.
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

// Each frame, in this order: every step reads the keys the steps before it wrote.
void waves::update() {
    takeHeroAndPotion();
    refreshScore();
    refreshSupplies();
    checkWaveCleared();
    checkKillAll();
    checkHouses();
    refreshMusic();
    refreshCounters();
}

// The chosen hero, and the potion key (H) while a potion is left.
void waves::takeHeroAndPotion() {
    dw::SettingsStore& st = store();
    hero11 = st.get(keys::hero);
    if (input().getKeyUp("h") && st.get(keys::saude) >= 1) heal();
}

// The wave and the score, handed to the score board as they stand, and the record.
void waves::refreshScore() {
    dw::SettingsStore& st = store();
    onda = st.get(keys::onda);
    score = st.get(keys::score);
    st.set(keys::CurrentScore, score);
    st.set(keys::CurrentScore2, hero11);
    highscore = st.get(keys::highscore);
    if (score > highscore) st.set(keys::highscore, score);
    setText(scoretx, score);
}

void waves::refreshSupplies() {
    dw::SettingsStore& st = store();
    elixir = st.get(keys::elixir);
    saude = st.get(keys::saude);
    setText(saudetx, saude);
    setText(elixirtx, elixir);
    setText(tempo2tx, dw::format::hashes(tempo2, "##"));
}

// A cleared wave shows the goal, gives five stars and a prize for 30 s.
void waves::checkWaveCleared() {
    if (podemeta == 1 && zombies <= 0) {
        tempo2 = 30.0f;
        setActive(meta, true);
        startRoutine(Desligar());
        star = dw::addToKey(store(), keys::star, 5);
        podemeta = 0;
        startRoutine(coletando());
        setActive(presente, true);
    }
    if (tempo2 > 0) tempo2 -= deltaTime();
    else setActive(presente, false);
}

void waves::checkKillAll() {
    dw::SettingsStore& st = store();
    morretodos = st.get(keys::morretodos);
    if (morretodos == 1) {
        startRoutine(saindo());
        st.set(keys::morretodos, 0);
    }
}

// All three houses gone ends the match; each one lost says so once.
void waves::checkHouses() {
    if (gone(casa) && gone(casa2) && gone(casa3)) {
        setActive(final, true);
        store().set(keys::morretodos, 1);
        engine().setTimeScale(0.5f);
    }
    struct House { const ObjRef* house; int* flag; const ObjRef* alert; };
    const House houses[3] = {{&casa, &podecasa1, &alerta1}, {&casa2, &podecasa2, &alerta2},
                             {&casa3, &podecasa3, &alerta3}};
    for (const House& h : houses) {
        if (gone(*h.house) && *h.flag == 0) {
            *h.flag = 1;
            setActive(*h.alert, true);
            startRoutine(desligar2());
        }
    }
}

// Between waves the intro music plays instead of the action music.
void waves::refreshMusic() {
    if (zombies <= 0) {
        setActive(musicaaction, false);
        setActive(musicaintro, true);
    }
}

// The stars, the next wave's countdown, the wave and zombie counters and the slot alerts.
void waves::refreshCounters() {
    dw::SettingsStore& st = store();
    star = st.get(keys::star);
    setText(startx, star);
    setText(nexttx, {"Next Wave in ", dw::format::hashes(tempo, "##"), " seconds"});
    if (tempo >= 0) tempo -= deltaTime();
    else tempo = 60.0f + 2.0f * static_cast<float>(onda);
    zombies = st.get(keys::zombies);
    setText(wavetx, onda);
    setText(zombiestx, zombies);
    slot = st.get(keys::slot);
    setActive(slotalerta1, slot == 0);
    setActive(slotalerta2, slot == 1);
    setActive(slotalerta3, slot == 2);
    setActive(slotalerta4, slot == 3);
}

// ------------------------------------------------------------ buttons

void waves::chamarCura() {
    // heal does not look at the stock itself, so this check, like the one on the h key in update,
    // keeps the count from going below 0.
    if (store().get(keys::saude) < 1) return;
    heal();
}

void waves::heal() {
    if (store().get(keys::encerra) == 1) return;  // a dead hero drinks nothing: no potion is spent
    // One potion is allowed until onda2 clears the flag at the next wave. onda1 does not clear it,
    // so the time before wave 1 and wave 1 itself share one potion. A refused try costs nothing.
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

// Hands over the score and hero just as saindo does, but without the wait.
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
        // Each side of the map owns two of the eight draws: 1 and 5 both give x = 50 with z
        // anywhere from -21 to 57.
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
    onda = dw::saturatingAdd(onda, 1);
    store().set(keys::onda, onda);
    startRoutine(onda2());
    setActive(musicaintro, false);
    setActive(musicaaction, true);
    if (chega) chega->play();
    spawnEnemies();
}

// The next wave starts a new routine of its own: a coroutine's frame, not a
// recursion, which clang cannot tell.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
Routine waves::onda2() {
    co_await dw::wait(tempo);
    podecurar = 0;
    monstros = dw::saturatingAdd(onda, random().range(4, 15));
    podemeta = 1;
    tempo = static_cast<float>(onda) + 60.0f;
    if (zombies > 0) {
        setActive(meta2, true);
        startRoutine(Desligar());
    }
    onda = dw::saturatingAdd(onda, 1);
    store().set(keys::onda, onda);
    bool boss = onda % 5 == 0;
    setActive(musicaaction, !boss);
    setActive(musicaboss, boss);
    setActive(musicaintro, false);
    startRoutine(onda2());
    if (chega) chega->play();
    spawnEnemies();
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

Routine waves::camerasok() {
    co_await dw::wait(6.0f);
    setActive(todascam, true);
    setActive(novacam, false);
}

// Counted from the clearing, the collect notice shows at 5 s, the prizes are placed at 6 s and the
// notice goes at 9 s, well inside the 30 s of tempo2.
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
    // A draw of 0 places no prize, so a cleared wave may bring nothing but the stars.
    totalbonus = random().range(0, 5);
    const dw::SceneObject* proto = bonus.get();
    for (int i = 0; i < totalbonus; ++i) {
        x = static_cast<float>(random().range(12, 23));
        z = static_cast<float>(random().range(16, 31));
        y = random().range(1.0f, 10.0f);
        if (proto) instantiate(*proto, {x, y, z}, dw::Quat::identity());
    }
}

// Hides both wave notices, so the cleared and the uncleared case can share it.
Routine waves::Desligar() {
    co_await dw::wait(4.0f);
    setActive(meta, false);
    setActive(meta2, false);
}

// Hides all three alerts whichever house started it: a second fall 2 s after the first shows its
// alert for about 1 s.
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
    // Copied after the wait, so points that update picks up during those 4 s still count.
    store().set(keys::CurrentScore, score);
    store().set(keys::CurrentScore2, hero11);
    loadScene(dw::scenes::rank);
}

}  // namespace dw::game
