#include "game/heroes/premio.h"

#include "engine/core/physics.h"
#include "game/state/keys.h"

namespace dw::game {

void premio::describe(dw::ScriptInfo<premio>& s) {
    DW_FIELDS(s, bonus, escolha, hit, pode, saude, score, star, elixir);
}
DW_REGISTER(premio);

// Several kinds share a prize, so rolling 0, 3 or 6 gives a star; an unlisted number grants
// nothing.
premio::Prize premio::prizeOf(int kind) {
    switch (kind) {
        case 0: case 3: case 6: return Prize::Star;
        case 1: case 2: return Prize::Score;
        case 4: case 5: return Prize::Potion;
        case 7: return Prize::Elixir;
        default: return Prize::None;
    }
}

namespace {
// Ignores an index outside the list or an unset entry, so a kind without a model can still be
// granted.
void setEntry(std::vector<dw::ObjRef>& list, int i, bool on) {
    if (i >= 0 && static_cast<size_t>(i) < list.size())
        if (dw::SceneObject* o = list[static_cast<size_t>(i)].get()) o->setActive(on);
}
}  // namespace

void premio::awake() {
    // The same number picks the model now and the prize later, so the order of bonus has to match
    // prizeOf.
    escolha = random().range(0, 6);
    setEntry(bonus, escolha, true);
}

void premio::update() {
    elixir = store().get(dw::keys::elixir);
    saude = store().get(dw::keys::saude);
    score = store().get(dw::keys::score);
    star = store().get(dw::keys::star);
}

void premio::onTriggerEnter(dw::Collider& other) {
    // Only the player collects, and a nonzero pode blocks the pickup.
    if (other.tag() != "Player" || pode != 0) return;
    if (hit) hit->setActive(true);
    // Removal waits in the routine, so the grant below happens at once while the object stays for
    // two more seconds.
    startRoutine(desliga());
    setEntry(bonus, escolha, false);
    switch (prizeOf(escolha)) {
        // Grants add to the stored counters, so a kill in the same frame still counts.
        case Prize::Star: star = dw::addToKey(store(), dw::keys::star, 1); break;
        case Prize::Score: score = dw::addToKey(store(), dw::keys::score, 25); break;
        case Prize::Potion: saude = dw::addToKey(store(), dw::keys::saude, 1); break;
        case Prize::Elixir: elixir = dw::addToKey(store(), dw::keys::elixir, 1); break;
        case Prize::None: break;
    }
}

dw::Routine premio::desliga() {
    co_await dw::wait(2.0f);
    destroy(object());
}

}  // namespace dw::game
