// {"cmd": "autoplay", "on": true|false}: the autoplay controller plays the
// player's hero in the running scene and in every scene loaded after it
// (attached when a scene with a player character comes up), until turned off.
#include <nlohmann/json.hpp>

#include "apps/driver/driver.h"
#include "engine/scene.h"
#include "game/match/AutoPilot.h"

namespace {

using json = nlohmann::json;

// Looks for the player's character at most every half second while none is
// found (menus, loading scenes), at once when the scene changes.
struct Attacher {
    const dw::Scene* scene = nullptr;
    long long nextLook = 0;
    void operator()(dw::Driver& d) {
        dw::Engine& e = d.engine();
        dw::Scene* s = e.scene();
        if (s != scene) {
            scene = s;
            nextLook = 0;
        }
        if (s && e.frameCount() >= nextLook) {
            if (AutoPilot::attach(e)) nextLook = e.frameCount() + 1;
            else nextLook = e.frameCount() + 30;
        }
        AutoPilot::beforeFrame(e);
    }
};

json pilotState(dw::Driver& d) {
    dw::Scene* s = d.engine().scene();
    json out = json::object();
    out["pilot"] = nullptr;
    if (!s) return out;
    for (dw::SceneObject* o : s->findAllWithTag("Player"))
        if (auto* a = o->getComponent<AutoPilot>(); a && a->enabled) {
            out["pilot"] = o->path();
            out["heals"] = a->heals;
        }
    return out;
}

}  // namespace

DW_DRIVER_COMMAND("autoplay", [](dw::Driver& d, const json& cmd) -> json {
    bool on = true;
    if (cmd.contains("on")) {
        if (!cmd["on"].is_boolean()) throw dw::DriverError("'on' must be true or false");
        on = cmd["on"].get<bool>();
    }
    if (on) {
        d.frameHooks["autoplay"] = Attacher{};
        if (d.engine().scene()) AutoPilot::attach(d.engine());
    } else {
        d.frameHooks.erase("autoplay");
        AutoPilot::releaseAll(d.engine());
    }
    json out = pilotState(d);
    out["autoplay"] = on;
    return out;
});
