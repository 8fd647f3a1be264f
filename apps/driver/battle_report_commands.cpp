// Driver command "battlematch": plays a battle match from the flight scene to
// the menu loader and reports it: one JSON line on stdout each time the alive
// count changes while it runs, then a summary answer.
//
//   echo '{"cmd":"battlematch","modo":0,"seed":7}' | duskward-driver
//   {"cmd":"battlematch","modo":1,"seed":7,"autoplay":true,"max_seconds":900,"print":false,"via":"voo"}
//
// The command writes "modo" (the menu's battle buttons do that) and loads "via"
// (the flight scene by default; a match scene name skips the flight). On a
// fresh store "hero" is 0, which shows no hero; the command then plays hero 1
// (what the first-run grant gives) and says so in the answer.
#include <cmath>
#include <iostream>

#include "apps/driver/driver.h"
#include "game/match/KitCharacter.h"
#include "game/match/gerenciarpartida.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

using dw::game::KitCharacter;
using dw::game::gerenciarpartida;

namespace {

using json = nlohmann::json;
namespace keys = dw::keys;

double rounded(double v) { return std::round(v * 100.0) / 100.0; }

json battlematch(dw::Driver& d, const dw::DriverArgs& a) {
    dw::Engine& e = d.engine();
    dw::SettingsStore& st = d.store();
    if (a.has("modo") && !a.command()["modo"].is_number_integer())
        throw dw::DriverError("'modo' must be a whole number (0 fighters, 1 zombies)");
    const int modo = static_cast<int>(a.whole("modo", 0, INT32_MIN, INT32_MAX));
    const std::string via = a.text("via", dw::scenes::voo);
    const double maxSeconds = a.number("max_seconds", 900.0, 0.0, 1.0e6);
    if (!(maxSeconds > 0)) throw dw::DriverError("'max_seconds' must be in (0, 1000000]");
    const bool print = a.flag("print", true);

    json defaults = json::object();
    if (st.get(keys::hero) == 0) {
        st.set(keys::hero, 1);
        defaults[keys::hero.name()] = 1;
    }
    st.set(keys::modo, modo);
    if (a.has("seed")) e.random().setSeed(a.seed("seed"));
    if (a.flag("autoplay", true)) d.host().setAutoplay(true);
    // The menu sets time scale 1 before any battle; a previous match may have left 0.6.
    e.setTimeScale(1.0f);
    std::string err;
    if (!e.loadSceneNow(via, &err)) throw dw::DriverError(err);

    const double startTime = e.time();
    const std::string errorBefore = e.lastLoadError();
    auto emit = [&](const json& line) {
        if (print) d.report(line);
    };
    auto timeUp = [&] { return e.time() - startTime >= maxSeconds; };
    auto loadFailed = [&] { return e.lastLoadError() != errorBefore; };

    // The flight: until the flight timer loads a match (or never, for a bad "modo").
    json flight = nullptr;
    std::string outcome = "time limit";
    if (e.scene() && !e.scene()->findComponentOf<gerenciarpartida>()) {
        const dw::Scene* s0 = e.scene();
        double t0 = e.time();
        while (e.scene() == s0 && !timeUp() && !loadFailed()) d.stepFrame(d.frameTime());
        flight = json{{"scene", via}, {"seconds", rounded(e.time() - t0)},
                      {"next", e.scene() != s0 && e.scene() ? json(e.scene()->name()) : json(nullptr)}};
        if (e.scene() == s0) outcome = loadFailed() ? "load failed" : "stayed in the flight";
    }

    json alive = json::array();
    json decided = nullptr;
    json loaded = nullptr;
    std::string match;
    long long frames = 0;
    gerenciarpartida* gp = e.scene() ? e.scene()->findComponentOf<gerenciarpartida>() : nullptr;
    if (gp) {
        match = e.scene()->name();
        const dw::Scene* s = e.scene();
        const double matchStart = e.time();
        double decidedAt = 0;
        int lastAlive = -1000;
        outcome = "time limit";
        while (!timeUp()) {
            d.stepFrame(d.frameTime());
            ++frames;
            if (e.scene() != s) {
                loaded = e.scene() ? json(e.scene()->name()) : json(nullptr);
                outcome = "scene loaded";
                break;
            }
            if (loadFailed()) {
                outcome = "load failed";
                break;
            }
            if (int n = st.get(keys::totalalive); n != lastAlive) {
                lastAlive = n;
                json line{{"event", "alive"}, {"time", rounded(e.time() - matchStart)}, {"alive", n}};
                alive.push_back(json::array({line["time"], n}));
                emit(line);
            }
            if (decided.is_null() && (gp->pode2 == 1 || gp->pode == 1)) {
                decidedAt = e.time();
                bool won = gp->pode2 == 1;
                decided = json{{"event", won ? "victory" : "placement"},
                               {"time", rounded(e.time() - matchStart)},
                               {"placement", gp->colocacao},
                               {"survived", rounded(gp->tempo)},
                               {"high", rounded(st.get(keys::high))},
                               {"timeScale", rounded(e.timeScale())}};
                emit(decided);
            }
        }
        if (!decided.is_null() && !loaded.is_null())
            decided["secondsToLoad"] = rounded(e.time() - decidedAt);
    } else if (flight.is_null()) {
        throw dw::DriverError("scene '" + via + "' is neither a flight nor a battle match");
    }

    json out{{"modo", modo},
             {"outcome", outcome},
             {"flight", flight},
             {"match", match.empty() ? json(nullptr) : json(match)},
             {"frames", frames},
             {"alive", alive},
             {"result", decided},
             {"high", rounded(st.get(keys::high))},
             {"xp", st.get(keys::xp)},
             {"loaded", loaded},
             {"timeScale", rounded(e.timeScale())}};
    if (outcome == "load failed") out["loadError"] = e.lastLoadError();
    if (outcome == "time limit" && gp && e.scene()) {
        // Why a match did not end: the fighters really standing, and their sides
        // (two on one side never fight; a count above them lost a death).
        json standing = json::array();
        for (auto* c : e.scene()->findComponentsOf<KitCharacter>())
            if (c->alive) standing.push_back(json{{"name", c->object()->name}, {"side", c->side()}});
        out["standing"] = standing;
        out["count"] = st.get(keys::totalalive);
    }
    if (!defaults.empty()) out["defaults"] = defaults;
    return out;
}

}  // namespace

DW_DRIVER_COMMAND("battlematch", "[modo=0] [seed] [via=voo] [autoplay=true] [max_seconds=900] [print=true]",
                  "plays a battle match from the flight to the menu loader: a line per alive count, then a summary",
                  battlematch);
