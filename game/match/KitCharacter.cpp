#include "game/match/KitCharacter.h"

#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/data/store.h"
#include "game/state/keys.h"
#include "kit/world.h"

namespace dw::game {

void KitCharacter::describe(dw::ScriptInfo<KitCharacter>& s) {
    s.inherit<dw::kit::Character>();
    DW_FIELDS(s, totalalive, tipo, zombies, modojogo, morretodos, podemorrer, explode, torre, score, onda);
    DW_FIELDS(s, xp);
}
DW_REGISTER(KitCharacter);

void KitCharacter::start() {
    Character::start();
    gravity = 18.0f;
}

void KitCharacter::update() {
    const dw::SettingsStore& st = cachedEngine().store();
    // Every character copies the same keys: the first after a change reads them,
    // the others copy what it read while the store's change count stands.
    struct Read {
        const dw::SettingsStore* store = nullptr;
        uint64_t changes = 0;
        int xp = 0, totalalive = 0, score = 0, onda = 0, zombies = 0, morretodos = 0;
    };
    thread_local Read r;  // one engine runs on one thread; each may have its own
    if (r.store != &st || r.changes != st.changes()) {
        r.store = &st;
        r.changes = st.changes();
        r.xp = st.get(dw::keys::xp);
        r.totalalive = st.get(dw::keys::totalalive);
        r.score = st.get(dw::keys::score);
        r.onda = st.get(dw::keys::onda);
        r.zombies = st.get(dw::keys::zombies);
        r.morretodos = st.get(dw::keys::morretodos);
    }
    xp = r.xp;
    if (modojogo == 0) totalalive = r.totalalive;
    if (modojogo == 2) {
        score = r.score;
        onda = r.onda;
        zombies = r.zombies;
        morretodos = r.morretodos;
    }
    // A body already dead is not killed (and counted) a second time. The signal is
    // tested as read, not from the field just written (a load across the fresh
    // store and its neighbour stalls the frame's every body).
    const int signal = modojogo == 2 ? r.morretodos : morretodos;
    if (tipo == 2 && signal == 1 && podemorrer == 0 && alive) {
        deathEntry();
        podemorrer = 1;
    }
    // The battle's player, once every other fighter standing is of its side
    // (they never fight each other): the match manager counts it won.
    if (tipo == 1 && modojogo == 0 && alive && onlyAlliesStand()) store().set(dw::keys::soaliados, 1);
    Character::update();
}

bool KitCharacter::onlyAlliesStand() const {
    dw::kit::World* w = world();
    if (!w) return false;
    bool others = false;
    for (const auto& e : w->movers()) {
        if (e.c == this) continue;
        if (e.side != side()) return false;
        others = true;
    }
    return others;  // alone, the alive count already says it
}

void KitCharacter::deathEntry() {
    dw::SettingsStore& st = store();
    // Counters change from the stored value: several deaths in one frame (kill-all,
    // a burst of shots) must each count, or the battle never reaches its last one
    // standing and a wave is never cleared.
    if (modojogo == 0) {
        totalalive = dw::addToKey(st, dw::keys::totalalive, -1);
        xp = dw::addToKey(st, dw::keys::xp, 15);
    }
    if (modojogo == 2) {
        if (explode) explode->setActive(true);
        zombies = dw::addToKey(st, dw::keys::zombies, -1);
        score = dw::addToKey(st, dw::keys::score, dw::saturatingAdd(onda, 5));
        xp = dw::addToKey(st, dw::keys::xp, 5);
        startRoutine(deletar());
    }
    if (modojogo == 4) {
        startRoutine(deletar());
        if (explode) explode->setActive(true);
        if (torre) torre->setActive(false);
    }
    if (tipo == 1) st.set(dw::keys::encerra, 1);
    Character::deathEntry();
}

dw::Routine KitCharacter::deletar() {
    co_await dw::wait(5.0f);
    destroy(object());
}

}  // namespace dw::game
