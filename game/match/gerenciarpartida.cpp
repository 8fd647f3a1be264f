#include "game/match/gerenciarpartida.h"

#include <string>

#include "game/state/format.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

void gerenciarpartida::describe(dw::ScriptInfo<gerenciarpartida>& s) {
    s.field("totalalive", &gerenciarpartida::totalalive);
    s.field("encerra", &gerenciarpartida::encerra);
    s.field("colocacao", &gerenciarpartida::colocacao);
    s.field("tempo", &gerenciarpartida::tempo);
    s.field("high", &gerenciarpartida::high);
    s.field("podeanalisar", &gerenciarpartida::podeanalisar);
    s.field("pode", &gerenciarpartida::pode);
    s.field("pode2", &gerenciarpartida::pode2);
    s.field("modo", &gerenciarpartida::modo);
    s.field("tipo1", &gerenciarpartida::tipo1);
    s.field("hero", &gerenciarpartida::hero);
    s.field("slot", &gerenciarpartida::slot);
    s.field("inimigos", &gerenciarpartida::inimigos);
    s.field("escolha", &gerenciarpartida::escolha);
    s.field("x", &gerenciarpartida::x);
    s.field("y", &gerenciarpartida::y);
    s.field("z", &gerenciarpartida::z);
    s.field("x1", &gerenciarpartida::x1);
    s.field("z1", &gerenciarpartida::z1);
    s.field("heroeslocal", &gerenciarpartida::heroeslocal);
    s.field("totaltx", &gerenciarpartida::totaltx);
    s.field("tmpotx", &gerenciarpartida::tmpotx);
    s.field("hightx", &gerenciarpartida::hightx);
    s.field("ranktx", &gerenciarpartida::ranktx);
    s.field("telavenceu", &gerenciarpartida::telavenceu);
    s.field("telafinal", &gerenciarpartida::telafinal);
    s.field("slotalerta1", &gerenciarpartida::slotalerta1);
    s.field("slotalerta2", &gerenciarpartida::slotalerta2);
    s.field("slotalerta3", &gerenciarpartida::slotalerta3);
    s.field("slotalerta4", &gerenciarpartida::slotalerta4);
    s.field("hero1", &gerenciarpartida::hero1);
    s.field("hero2", &gerenciarpartida::hero2);
    s.field("hero3", &gerenciarpartida::hero3);
    s.field("hero4", &gerenciarpartida::hero4);
    s.field("hero5", &gerenciarpartida::hero5);
    s.field("hero6", &gerenciarpartida::hero6);
    s.field("hero7", &gerenciarpartida::hero7);
    s.field("hero1u", &gerenciarpartida::hero1u);
    s.field("hero2u", &gerenciarpartida::hero2u);
    s.field("hero3u", &gerenciarpartida::hero3u);
    s.field("hero4u", &gerenciarpartida::hero4u);
    s.field("hero5u", &gerenciarpartida::hero5u);
    s.field("hero6u", &gerenciarpartida::hero6u);
    s.field("hero7u", &gerenciarpartida::hero7u);
    s.field("hero1u1", &gerenciarpartida::hero1u1);
    s.field("hero2u1", &gerenciarpartida::hero2u1);
    s.field("hero3u1", &gerenciarpartida::hero3u1);
    s.field("hero4u1", &gerenciarpartida::hero4u1);
    s.field("hero5u1", &gerenciarpartida::hero5u1);
    s.field("hero6u1", &gerenciarpartida::hero6u1);
    s.field("hero7u1", &gerenciarpartida::hero7u1);
    s.method("sair", &gerenciarpartida::sair);
}
DW_REGISTER(gerenciarpartida);

namespace {
// The drop area of the map, for the hero and every opponent.
constexpr float kMinX = -43.0f, kMaxX = 83.0f;
constexpr float kMinZ = -70.0f, kMaxZ = 25.0f;
constexpr int kOpponents = 15;
constexpr int kLastTemplate = 41;  // index range 0..41 of the opponent list

void show(dw::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
void say(const dw::Ref<dw::Text>& t, std::string s) {
    if (auto* w = t.get()) w->text = std::move(s);
}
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
        for (int which = 0; which < 3; ++which) show(heroObject(n, which), hero == n);
}

void gerenciarpartida::update() {
    auto& st = store();
    slot = st.get(dw::keys::slot);
    show(slotalerta1.get(), slot == 0);
    show(slotalerta2.get(), slot == 1);
    show(slotalerta3.get(), slot == 2);
    show(slotalerta4.get(), slot == 3);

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
            tempo += deltaTime();
            say(tmpotx, dw::format::hashes(tempo, "####"));
            high = st.get(dw::keys::high);
            say(hightx, dw::format::hashes(high, "####"));
        } else if (pode2 == 0 && !playerOut) {
            victory();
        }
    }

    say(totaltx, std::to_string(totalalive));

    encerra = st.get(dw::keys::encerra);
    if (encerra == 1) {
        say(ranktx, "#" + std::to_string(colocacao));
        show(telafinal.get(), true);
        engine().setTimeScale(0.6f);
        if (pode == 0) {
            pode = 1;
            startRoutine(chamar());
        }
    } else {
        colocacao = onlyAllies ? 1 : totalalive;  // allies share the win
        show(telafinal.get(), false);
    }
}

// Handled once, on the first frame that reads exactly one fighter alive. `high`
// is the record as read in the last frame before.
void gerenciarpartida::victory() {
    engine().setTimeScale(0.6f);
    show(telavenceu.get(), true);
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
