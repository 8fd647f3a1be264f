#include "game/frontend/posicaoRank.h"

#include "engine/data/store.h"
#include "game/state/keys.h"

namespace dw::game {

void posicaoRank::awake() {
    const std::string place = std::to_string(posicao);
    nomeglobal = store().get(keys::nomeglobal(place));
    scoreglobal = store().get(keys::scoreglobal(place));
    // First place shows the bare name, other places get a prefix: place 3 with the name Ana reads
    // "3 - Ana".
    if (Text* t = nometx.get()) t->text = posicao == 1 ? nomeglobal : place + " - " + nomeglobal;
    if (Text* t = scoretx.get()) t->text = scoreglobal;
}

void posicaoRank::describe(ScriptInfo<posicaoRank>& s) {
    DW_FIELDS(s, posicao, nomeglobal, scoreglobal, nometx, scoretx);
}
DW_REGISTER(posicaoRank);

}  // namespace dw::game
