#include "game/frontend/posicaoRank.h"

#include "engine/store.h"
#include "game/state/keys.h"

namespace dw {

void posicaoRank::awake() {
    const std::string place = std::to_string(posicao);
    nomeglobal = store().get(keys::nomeglobal(place));
    scoreglobal = store().get(keys::scoreglobal(place));
    if (Text* t = nometx.get()) t->text = posicao == 1 ? nomeglobal : place + " - " + nomeglobal;
    if (Text* t = scoretx.get()) t->text = scoreglobal;
}

void posicaoRank::describe(ScriptInfo<posicaoRank>& s) {
    s.field("posicao", &posicaoRank::posicao);
    s.field("nomeglobal", &posicaoRank::nomeglobal);
    s.field("scoreglobal", &posicaoRank::scoreglobal);
    s.field("nometx", &posicaoRank::nometx);
    s.field("scoretx", &posicaoRank::scoretx);
}
DW_REGISTER(posicaoRank);

}  // namespace dw
