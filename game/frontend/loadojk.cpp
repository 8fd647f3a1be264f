#include "game/frontend/loadojk.h"

#include "engine/services/ads.h"

namespace dw::game {

void loadojk::describe(dw::ScriptInfo<loadojk>& s) {
    DW_FIELDS(s, CENA, tempo);
}
DW_REGISTER(loadojk);

void loadojk::awake() { startRoutine(carregar()); }

// Waits in game time, so a loading scene entered at time scale 0.5 stays twice as long.
dw::Routine loadojk::carregar() {
    if (dw::Ads* ads = dw::Ads::shared(engine())) ads->initialize();
    co_await dw::wait(tempo);
    loadScene(CENA);
}

}  // namespace dw::game
