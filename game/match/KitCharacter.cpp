#include "game/match/KitCharacter.h"

#include <string>

#include "engine/engine.h"
#include "engine/store.h"
#include "game/state/keys.h"

namespace {
const std::string kXp = dw::keys::xp;
const std::string kTotalalive = dw::keys::totalalive;
const std::string kScore = dw::keys::score;
const std::string kOnda = dw::keys::onda;
const std::string kZombies = dw::keys::zombies;
const std::string kMorretodos = dw::keys::morretodos;
const std::string kEncerra = dw::keys::encerra;
}  // namespace

void KitCharacter::describe(dw::ScriptInfo<KitCharacter>& s) {
    s.inherit<dw::kit::Character>();
    s.field("totalalive", &KitCharacter::totalalive);
    s.field("tipo", &KitCharacter::tipo);
    s.field("zombies", &KitCharacter::zombies);
    s.field("modojogo", &KitCharacter::modojogo);
    s.field("morretodos", &KitCharacter::morretodos);
    s.field("podemorrer", &KitCharacter::podemorrer);
    s.field("explode", &KitCharacter::explode);
    s.field("torre", &KitCharacter::torre);
    s.field("score", &KitCharacter::score);
    s.field("onda", &KitCharacter::onda);
    s.field("xp", &KitCharacter::xp);
}
DW_REGISTER(KitCharacter);

void KitCharacter::start() {
    Character::start();
    gravity = 18.0f;
}

int KitCharacter::KeyRead::read(const dw::SettingsStore& st, const std::string& key) {
    if (store != &st || !value) {
        if (store == &st && keysAtMiss == st.keyCount()) return 0;  // still never written
        store = &st;
        value = st.find(key);
        if (!value) {  // never written: reads 0
            keysAtMiss = st.keyCount();
            return 0;
        }
    }
    const int32_t* i = std::get_if<int32_t>(value);
    return i ? *i : 0;
}

void KitCharacter::update() {
    const dw::SettingsStore& st = cachedEngine().store();
    xp = rXp_.read(st, kXp);
    if (modojogo == 0) totalalive = rTotalalive_.read(st, kTotalalive);
    if (modojogo == 2) {
        score = rScore_.read(st, kScore);
        onda = rOnda_.read(st, kOnda);
        zombies = rZombies_.read(st, kZombies);
        morretodos = rMorretodos_.read(st, kMorretodos);
    }
    // A body already dead is not killed (and counted) a second time.
    if (tipo == 2 && podemorrer == 0 && morretodos == 1 && alive) {
        deathEntry();
        podemorrer = 1;
    }
    Character::update();
}

void KitCharacter::deathEntry() {
    dw::SettingsStore& st = store();
    // Counters change from the stored value: several deaths in one frame (kill-all,
    // a burst of shots) must each count, or the battle never reaches its last one
    // standing and a wave is never cleared.
    if (modojogo == 0) {
        totalalive = dw::addToKey(st, kTotalalive, -1);
        xp = dw::addToKey(st, kXp, 15);
    }
    if (modojogo == 2) {
        if (explode) explode->setActive(true);
        zombies = dw::addToKey(st, kZombies, -1);
        score = dw::addToKey(st, kScore, onda + 5);
        xp = dw::addToKey(st, kXp, 5);
        startRoutine(deletar());
    }
    if (modojogo == 4) {
        startRoutine(deletar());
        if (explode) explode->setActive(true);
        if (torre) torre->setActive(false);
    }
    if (tipo == 1) st.setInt(kEncerra, 1);
    Character::deathEntry();
}

dw::Routine KitCharacter::deletar() {
    co_await dw::wait(5.0f);
    destroy(object());
}
