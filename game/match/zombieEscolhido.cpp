/*
 * Shows the drawn body at start, then has a routine write the alive count from the value copied at
 * start, not from the store's value at that later moment.
 */
#include "game/match/zombieEscolhido.h"

#include "game/state/keys.h"

namespace dw::game {

void zombieEscolhido::describe(dw::ScriptInfo<zombieEscolhido>& s) {
    DW_FIELDS(s, zombie, escolha, totalalive, quantd);
}
DW_REGISTER(zombieEscolhido);

void zombieEscolhido::start() {
    escolha = random().range(0, quantd - 1);
    // A draw past the list or an empty entry shows no body, but the count is still written.
    if (escolha >= 0 && escolha < static_cast<int>(zombie.size()))
        if (auto* body = zombie[static_cast<size_t>(escolha)].get()) body->setActive(true);
    totalalive = store().get(dw::keys::totalalive);
    startRoutine(somando1());
}

dw::Routine zombieEscolhido::somando1() {
    co_await dw::wait(0.2f);
    totalalive = totalalive + 1;
    store().set(dw::keys::totalalive, totalalive);
}

}  // namespace dw::game
