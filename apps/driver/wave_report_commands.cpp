// Driver command "wavematch": plays a wave-defence match to its end and reports
// it, one JSON line per wave on stdout while it runs and a summary answer:
//
//   echo '{"cmd":"wavematch"}' | duskward-driver --scene wave0 --autoplay --seed 7
//   {"cmd":"wavematch","scene":"wave1","seed":7,"autoplay":true,"max_seconds":7200,"print":false}
//
// The match scene is (re)loaded by the command so that the keys it needs are in
// place first: on a fresh store "hero" is 0 (no hero would be shown), so the
// command fills "hero" and, for the support heroes, "suportehero1"/"suportehero2"
// with the first-run heroes when they are 0, and says so in the answer.
#include <cmath>
#include <iostream>

#include "apps/driver/driver.h"
#include "game/match/waves.h"
#include "game/state/keys.h"
#include "game/state/scenes.h"

using dw::game::waves;

namespace {

using json = nlohmann::json;
namespace keys = dw::keys;

int housesStanding(dw::Scene& s) {
    if (auto* w = s.findComponentOf<waves>()) return int(bool(w->casa)) + int(bool(w->casa2)) + int(bool(w->casa3));
    return 0;
}

json snapshot(dw::Driver& d, const char* event, double t0) {
    dw::SettingsStore& st = d.store();
    dw::Engine& e = d.engine();
    return json{{"event", event},
                {"wave", st.get(keys::onda)},
                {"time", std::round((e.time() - t0) * 100.0) / 100.0},  // seconds into the match
                {"enemies", st.get(keys::zombies)},
                {"score", st.get(keys::score)},
                {"stars", st.get(keys::star)},
                {"potions", st.get(keys::saude)},
                {"houses", e.scene() ? housesStanding(*e.scene()) : 0}};
}

json wavematch(dw::Driver& d, const dw::DriverArgs& a) {
    dw::Engine& e = d.engine();
    dw::SettingsStore& st = d.store();
    std::string scene = a.text("scene", "");
    if (scene.empty()) scene = e.scene() ? e.scene()->name() : "wave0";
    const double maxSeconds = a.number("max_seconds", 4.0 * 3600.0, 0.0, 1.0e6);
    if (!(maxSeconds > 0)) throw dw::DriverError("'max_seconds' must be in (0, 1000000]");
    const bool print = a.flag("print", true);

    json defaults = json::object();
    auto fill = [&](const dw::IntKey& key, int value) {
        if (st.get(key) == 0) {
            st.set(key, value);
            defaults[key.name()] = value;
        }
    };
    fill(keys::hero, 1);
    fill(keys::suportehero(1), 2);
    fill(keys::suportehero(2), 3);

    if (a.has("seed")) e.random().setSeed(a.seed("seed"));
    if (a.flag("autoplay", true)) d.host().setAutoplay(true);
    std::string err;
    if (!e.loadSceneNow(scene, &err)) throw dw::DriverError(err);
    if (!e.scene()->findComponentOf<waves>())
        throw dw::DriverError("scene '" + scene + "' has no active wave controller (waves)");

    const dw::Scene* match = e.scene();
    const std::string errorBefore = e.lastLoadError();
    json wavesOut = json::array();
    json end = nullptr;
    int lastWave = st.get(keys::onda);
    int handScore = 0, handHero = 0;
    double startTime = e.time();
    long long frames = 0;
    std::string outcome = "time limit";
    json loaded = nullptr;

    auto emit = [&](const json& line) {
        if (print) d.report(line);
    };
    while (e.time() - startTime < maxSeconds) {
        d.stepFrame(d.frameTime());
        ++frames;
        // Read before the board's start takes them (it runs in the next frame).
        handScore = st.get(keys::CurrentScore);
        handHero = st.get(keys::CurrentScore2);
        if (e.scene() != match) {
            loaded = e.scene() ? json(e.scene()->name()) : json(nullptr);
            outcome = "scene loaded";
            break;
        }
        if (int w = st.get(keys::onda); w != lastWave) {
            lastWave = w;
            json line = snapshot(d, "wave", startTime);
            wavesOut.push_back(line);
            emit(line);
        }
        // The end as the controller shows it: houses gone, time slowed (the
        // cheap test first: finding the controller looks through every object).
        if (end.is_null() && e.timeScale() < 1.0f && housesStanding(*e.scene()) == 0) {
            end = snapshot(d, "end", startTime);
            end["timeScale"] = e.timeScale();
            emit(end);
        }
        if (e.lastLoadError() != errorBefore) {
            outcome = "load failed";
            break;
        }
    }

    json out{{"scene", scene},
             {"outcome", outcome},
             {"frames", frames},
             {"gameSeconds", std::round((e.time() - startTime) * 100.0) / 100.0},
             {"waves", wavesOut},
             {"end", end},
             {"CurrentScore", handScore},
             {"CurrentScore2", handHero},
             {"highscore", st.get(keys::highscore)},
             {"xp", st.get(keys::xp)},
             {"loaded", loaded}};
    if (outcome == "load failed") out["loadError"] = e.lastLoadError();
    if (!defaults.empty()) out["defaults"] = defaults;
    return out;
}

}  // namespace

DW_DRIVER_COMMAND("wavematch", "[scene] [seed] [autoplay=true] [max_seconds=14400] [print=true]",
                  "plays a wave-defence match to its end: a line per wave while it runs, then a summary",
                  wavematch);
