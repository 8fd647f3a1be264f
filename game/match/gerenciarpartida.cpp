#include "game/match/gerenciarpartida.h"

#include <string>

#include "game/state/format.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

namespace dw::game {

void gerenciarpartida::describe(dw::ScriptInfo<gerenciarpartida>& s) {
    DW_FIELDS(s, totalalive, encerra, colocacao, tempo, high, podeanalisar, pode, pode2, modo, tipo1, hero);
    DW_FIELDS(s, slot, inimigos, escolha, x, y, z, x1, z1, heroeslocal, totaltx, tmpotx, hightx, ranktx);
    DW_FIELDS(s, telavenceu, telafinal, slotalerta1, slotalerta2, slotalerta3, slotalerta4, hero1, hero2);
    DW_FIELDS(s, hero3, hero4, hero5, hero6, hero7, hero1u, hero2u, hero3u, hero4u, hero5u, hero6u, hero7u);
    DW_FIELDS(s, hero1u1, hero2u1, hero3u1, hero4u1, hero5u1, hero6u1, hero7u1);
    DW_METHODS(s, sair);
}
DW_REGISTER(gerenciarpartida);

namespace {
// The drop area of the map, for the hero and every opponent.
constexpr float kMinX = -43.0f, kMaxX = 83.0f;
constexpr float kMinZ = -70.0f, kMaxZ = 25.0f;
constexpr int kOpponents = 15;
constexpr int kLastTemplate = 41;  // index range 0..41 of the opponent list
}  // namespace

void gerenciarpartida::awake() {
    engine().setTimeScale(1.0f);
    auto& st = store();
    modo = st.get(dw::keys::modo);
    st.set(dw::keys::encerra, 0);
    st.set(dw::keys::totalalive, 15);
    st.set(dw::keys::soaliados, 0);
    x1 = random().range(kMinX, kMaxX);
    z1 = random().range(kMinZ, kMaxZ);
}

void gerenciarpartida::start() {
    auto& st = store();
    modo = st.get(dw::keys::modo);
    if (heroeslocal) heroeslocal->setLocalPosition({x1, 15.0f, z1});

    bool warned = false;
    for (int i = 0; i < kOpponents; ++i) {
        escolha = random().range(0, kLastTemplate);
        x = random().range(kMinX, kMaxX);
        z = random().range(kMinZ, kMaxZ);
        if (modo == 0) {
            y = random().range(10.0f, 25.0f);
        } else if (modo == 1) {
            if (tipo1 == 0) y = random().range(10.0f, 25.0f);
            else if (tipo1 == 1) y = 5.0f;
        }
        // A short or gappy list would index past its end: that opponent is skipped.
        const dw::SceneObject* tpl =
            escolha < static_cast<int>(inimigos.size()) ? inimigos[static_cast<size_t>(escolha)].get() : nullptr;
        if (!tpl) {
            if (!warned)
                log().warning("gerenciarpartida: opponent template " + std::to_string(escolha) +
                              " is missing; the list needs 42 entries");
            warned = true;
            continue;
        }
        instantiate(*tpl, {x, y, z}, dw::Quat::identity());
    }
    podeanalisar = 1;

    hero = st.get(dw::keys::hero);
    for (int n = 1; n <= 7; ++n)
        for (int which = 0; which < 3; ++which)
            if (dw::SceneObject* o = heroObject(n, which)) o->setActive(hero == n);
}

void gerenciarpartida::update() {
    auto& st = store();
    slot = st.get(dw::keys::slot);
    setActive(slotalerta1, slot == 0);
    setActive(slotalerta2, slot == 1);
    setActive(slotalerta3, slot == 2);
    setActive(slotalerta4, slot == 3);

    hero = st.get(dw::keys::hero);
    totalalive = st.get(dw::keys::totalalive);

    // The last one standing is not the player once the player's character is
    // out: its own death may be what brings the count to 1.
    const bool playerOut = st.get(dw::keys::encerra) == 1;
    // Fighters of the player's side never fight each other: once only they
    // stand, the match is won as if the player stood alone, so it always ends.
    const bool onlyAllies = st.get(dw::keys::soaliados) == 1;
    if (podeanalisar == 1) {
        if (totalalive != 1 && !onlyAllies) {
            // The player's time: it stops when the player is out.
            if (!playerOut) tempo += deltaTime();
            setText(tmpotx, dw::format::hashes(tempo, "####"));
            high = st.get(dw::keys::high);
            setText(hightx, dw::format::hashes(high, "####"));
        } else if (pode2 == 0 && !playerOut) {
            victory();
        }
    }

    setText(totaltx, totalalive);

    encerra = st.get(dw::keys::encerra);
    if (encerra == 1) {
        setText(ranktx, "#" + std::to_string(colocacao));
        setActive(telafinal, true);
        engine().setTimeScale(0.6f);
        if (pode == 0) {
            pode = 1;
            startRoutine(chamar());
        }
    } else {
        colocacao = onlyAllies ? 1 : totalalive;  // allies share the win
        setActive(telafinal, false);
    }
}

// Handled once, on the first frame that reads exactly one fighter alive. `high`
// is the record as read in the last frame before.
void gerenciarpartida::victory() {
    engine().setTimeScale(0.6f);
    setActive(telavenceu, true);
    colocacao = 1;
    startRoutine(chamar());
    pode2 = 1;
    if (high == 0.0f && tempo > 0.0f) store().set(dw::keys::high, tempo);
    else if (high > tempo) store().set(dw::keys::high, tempo);
}

void gerenciarpartida::sair() {
    loadScene(dw::scenes::menu);
    input().cursorLocked = false;
    input().cursorVisible = true;
    loadScene(dw::scenes::menu);
}

dw::Routine gerenciarpartida::chamar() {
    co_await dw::wait(4.0f);
    loadScene(dw::scenes::loadmenu);
}

dw::SceneObject* gerenciarpartida::heroObject(int n, int which) const {
    const dw::ObjRef* table[3][7] = {
        {&hero1, &hero2, &hero3, &hero4, &hero5, &hero6, &hero7},
        {&hero1u, &hero2u, &hero3u, &hero4u, &hero5u, &hero6u, &hero7u},
        {&hero1u1, &hero2u1, &hero3u1, &hero4u1, &hero5u1, &hero6u1, &hero7u1},
    };
    if (n < 1 || n > 7 || which < 0 || which > 2) return nullptr;
    return table[which][n - 1]->get();
}

}  // namespace dw::game
