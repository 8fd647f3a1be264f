// {"cmd": "autoplay", "on": true|false}: the autoplay controller plays the
// player's hero in the running scene and in every scene loaded after it
// (attached when a scene with a player character comes up), until turned off.
#include "apps/driver/driver.h"
#include "engine/core/scene.h"
#include "game/match/AutoPilot.h"

using dw::game::AutoPilot;

namespace {

using json = nlohmann::json;

json pilotState(dw::Driver& d) {
    dw::Scene* s = d.engine().scene();
    json out{{"pilot", nullptr}};
    if (!s) return out;
    for (dw::SceneObject* o : s->findAllWithTag("Player"))
        if (auto* a = o->getComponent<AutoPilot>(); a && a->enabled) {
            out["pilot"] = o->path();
            out["heals"] = a->heals;
        }
    return out;
}

json autoplay(dw::Driver& d, const dw::DriverArgs& a) {
    const bool on = a.flag("on", true);
    d.host().setAutoplay(on);
    json out = pilotState(d);
    out["autoplay"] = on;
    return out;
}

}  // namespace

DW_DRIVER_COMMAND("autoplay", "[on=true]",
                  "the autoplay controller plays the player's hero, in this scene and every later one", autoplay);
