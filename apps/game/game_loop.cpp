#include "apps/game/game_loop.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/ui_layout.h"
#include "engine/core/components.h"
#endif

#include "apps/game/client_session.h"
#include "apps/host/host.h"
#include "apps/host/stop_signal.h"
#include "apps/host/match_words.h"
#include "apps/host/configuration.h"
#include "game/match/waves.h"
#include "game/state/keys.h"

using dw::game::waves;

namespace dw::game_app {

using client::ClientOptions;

namespace {

HostOptions hostOptions(const ClientOptions& o, const Configuration& config) {
    HostOptions h;
    h.seed = o.seed;
    h.contentDir = o.contentDir;
    h.echoLog = true;
    if (!o.storePath.empty()) h.storePath = o.storePath;
    else if (!config.storePath().empty()) h.storePath = config.storePath();
    else h.storePath = (SettingsStore::defaultDataDir() / "save.sqlite").string();
    return h;
}

[[maybe_unused]] int housesStanding(Scene& s) {
    if (auto* w = s.findComponentOf<waves>()) return int(bool(w->casa)) + int(bool(w->casa2)) + int(bool(w->casa3));
    return 0;
}

// Headless, the autoplay plays a wave-defence match to its end (or --frames
// frames), saying each wave as it comes and what the match came to.
[[maybe_unused]] int playHeadless(Host& host, const Configuration& config, const ClientOptions& o) {
    // Headless nobody sees a notice: a save another copy holds is an error, as in the driver.
    if (!host.store().loaded()) {
        host.log().error("the save '" + host.store().file().string() + "' cannot be used: " + host.store().status().reason);
        return 1;
    }
    host.installSocial(config);
    host.installHeadlessAds();
    // A save that never reached the menu has no hero yet, and a match without one
    // leaves the autoplay nothing to play: it gets the first-run hero, as the
    // intro would give it.
    SettingsStore& st = host.store();
    if (st.get(keys::hero, 0) == 0) {
        st.set(keys::hero, 1);
        host.log().info("this save has no hero yet; the autoplay plays hero 1");
    }
    host.setAutoplay(true);
    // Without a scene asked for, the autoplay plays a match rather than wait at the intro.
    std::string scene = o.scene;
    if (scene.empty()) {
        const auto names = host.engine().sceneNames();
        scene = std::find(names.begin(), names.end(), "wave0") != names.end() ? "wave0" : "";
    }
    if (scene.empty()) scene = client::startScene(host.engine());
    std::string err;
    if (scene.empty() || !host.load(scene, &err)) {
        host.log().error("cannot load the scene '" + scene + "': " + (scene.empty() ? "there are no scenes" : err));
        return 1;
    }
    Engine& e = host.engine();
    const Scene* match = e.scene();
    const bool waveMatch = e.scene()->findComponentOf<waves>() != nullptr;
    // At most four hours of game time, unless --frames says otherwise.
    const long long frames = o.frames > 0 ? o.frames : static_cast<long long>(4 * 3600 / host.frameTime());
    const double t0 = e.time();
    int lastWave = st.get(keys::onda);
    bool ended = false;
    std::printf("Playing %s headless with autoplay (seed %llu)...\n", scene.c_str(),
                static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);
    long long done = 0;
    for (; done < frames && !Host::stopRequested(); ++done) {
        host.step();
        if (e.scene() != match) break;
        if (!waveMatch) continue;
        if (const int w = st.get(keys::onda); w != lastWave) {
            lastWave = w;
            words::WaveMoment m{w, e.time() - t0, st.get(keys::zombies), st.get(keys::score),
                                st.get(keys::star), st.get(keys::saude), housesStanding(*e.scene())};
            std::printf("  %s\n", words::waveLine(m).c_str());
            // Whoever read the match has gone (a closed pipe): end it here, saved.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                host.log().warning("the output is closed; the match ends here");
                return 1;
            }
        }
        ended = ended || (housesStanding(*e.scene()) == 0 && e.timeScale() < 1.0f);
    }
    if (waveMatch) {
        words::WaveOutcome out;
        out.scene = scene;
        out.seed = o.seed;
        out.hero = st.get(keys::hero);
        out.waves = lastWave;
        out.score = st.get(keys::score);
        out.stars = st.get(keys::star);
        out.highscore = st.get(keys::highscore);
        out.seconds = e.time() - t0;
        out.ended = ended;
        out.houses = e.scene() == match ? housesStanding(*e.scene()) : 0;
        if (e.scene() != match && e.scene()) out.next = e.scene()->name();
        std::printf("%s\n", words::waveSummary(out).c_str());
    } else {
        std::printf("played %lld frames headless; the scene is %s\n", done,
                    e.scene() ? e.scene()->name().c_str() : "-");
    }
    return 0;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// In a browser the page owns the loop: the session runs one frame per frame
// callback of the browser (nothing blocks, nothing sleeps), and the page calls
// in when it goes to the background. The save lives in IndexedDB (web/pre.js).
namespace {

struct BrowserGame {
    std::unique_ptr<Host> host;
    std::unique_ptr<ClientSession> session;
    double lastCall = 0, credit = 0;  // ms, the page's clock: the frame cap's account
    double unsavedSince = -1;   // ms: the store has had changes since then
    const Scene* scene = nullptr;
    bool contextLost = false, contextBack = false;
};
BrowserGame* browserGame = nullptr;

// The browser's copy of the save follows the file after every write of it.
void syncSave() { EM_ASM({ if (Module.duskwardSyncSave) Module.duskwardSyncSave(); }); }

// A change a player would miss after a reload (a name, a purchase, a match's
// score) is on disk and in the browser's store well within a second of it, in
// a match too: a burst of changes is one write, and each copies only the small
// database file (engine/data/save_file.cpp), which a loaded phone takes a few
// hundred ms to store.
constexpr double kWriteThroughMs = 300;
void writeThrough(BrowserGame& g, double now) {
    SettingsStore& st = g.host->store();
    const Scene* scene = g.host->engine().scene();
    const bool sceneChanged = scene != g.scene;
    g.scene = scene;
    if (!st.dirty()) {
        g.unsavedSince = -1;
        return;
    }
    if (g.unsavedSince < 0) g.unsavedSince = now;
    if (sceneChanged || now - g.unsavedSince >= kWriteThroughMs) {
        g.host->save();
        g.unsavedSince = -1;
    }
}

void browserFrame() {
    BrowserGame& g = *browserGame;
    const double now = emscripten_get_now();
    // The frame cap: the browser calls at the screen's rate (90 or 120 Hz on
    // some phones). The time since each call adds up, and a frame runs once a
    // cap's interval of it is there (a few ms early counts: the calls jitter).
    const int cap = g.session->frameCap();
    if (cap > 0) {
        const double interval = 1000.0 / cap;
        g.credit = std::min(g.credit + (g.lastCall > 0 ? now - g.lastCall : interval), 2 * interval);
        g.lastCall = now;
        if (g.credit < interval - 3.0) return;
        g.credit = std::max(0.0, g.credit - interval);
    }
    if (g.contextBack) {
        g.contextBack = false;
        g.contextLost = false;
        std::string err;
        // The extensions the GL layer enabled went with the old context.
        EM_ASM({ if (GL.currentContext) { GL.currentContext.initExtensionsDone = false; GL.initExtensions(GL.currentContext); } });
        if (g.session->rebuildGraphics(&err)) g.host->log().info("the GL context is back; the picture was made anew");
        else g.host->log().error("the GL context came back but the picture could not be made again: " + err);
    }
    const bool more = g.contextLost ? (g.session->pump(), g.session->step(), g.session->running()) : g.session->frame();
    writeThrough(g, now);
    if (EM_ASM_INT({ return Module.duskwardSaveChanged ? Module.duskwardSaveChanged() : 0; })) syncSave();
    if (!more) {
        emscripten_cancel_main_loop();
        g.session->finish();
        syncSave();
        EM_ASM({ if (Module.duskwardEnded) Module.duskwardEnded(); });
    }
}

}  // namespace

extern "C" {
// Called by the page on visibilitychange (hidden) and pagehide: only a match
// pauses (a menu waits as it was), and the save is written at once.
EMSCRIPTEN_KEEPALIVE void dw_web_suspend() {
    if (!browserGame) return;
    browserGame->session->suspend(browserGame->session->inMatch());
    browserGame->unsavedSince = -1;
    syncSave();
}
// The canvas's WebGL context was lost (drawing stops) or is back (rebuilt at the next frame).
EMSCRIPTEN_KEEPALIVE void dw_web_context(int lost) {
    if (!browserGame) return;
    if (lost) browserGame->contextLost = true;
    else browserGame->contextBack = true;
}
// The page went in or out of full screen.
EMSCRIPTEN_KEEPALIVE void dw_web_fullscreen(int on) {
    if (browserGame) browserGame->session->fullscreenChanged(on != 0);
}
// Frames drawn so far (the frame cap and the benchmarks count them).
EMSCRIPTEN_KEEPALIVE double dw_web_frames() {
    return browserGame ? static_cast<double>(browserGame->session->framesDrawn()) : 0;
}
// The 3D view's share of the canvas's pixels the frame rate allows now.
EMSCRIPTEN_KEEPALIVE float dw_web_resolution_scale() {
    return browserGame ? browserGame->session->autoResolutionScale() : 1.0f;
}
EMSCRIPTEN_KEEPALIVE int dw_web_typing() { return browserGame && browserGame->session->typing() ? 1 : 0; }
// Text from the page's own field (a phone's keyboard sends no key presses):
// the same events a keyboard makes, so the game reads it in its next frame.
EMSCRIPTEN_KEEPALIVE void dw_web_type(const char* utf8) {
    const size_t n = std::strlen(utf8);
    for (size_t at = 0; at < n;) {
        size_t take = std::min(n - at, sizeof(SDL_TextInputEvent::text) - 1);
        while (take < n - at && take > 0 && (static_cast<unsigned char>(utf8[at + take]) & 0xC0) == 0x80) --take;
        if (take == 0) break;  // not UTF-8
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, utf8 + at, take);
        SDL_PushEvent(&e);
        at += take;
    }
}
EMSCRIPTEN_KEEPALIVE void dw_web_key(int key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
}
EMSCRIPTEN_KEEPALIVE const char* dw_web_scene() {
    static std::string name;
    Scene* s = browserGame ? browserGame->host->engine().scene() : nullptr;
    name = s ? s->name() : "";
    return name.c_str();
}
// Where an object of the running scene is on the screen, for the page's tests to
// tap it: a widget's centre from the layout, else the object's position seen
// through the main camera. JSON {"x","y"} in drawable pixels from the top left,
// with "width" and "height" of the drawable; "{}" when it is not on screen.
EMSCRIPTEN_KEEPALIVE const char* dw_web_screen_point(const char* path) {
    static std::string out;
    out = "{}";
    Scene* scene = browserGame ? browserGame->host->engine().scene() : nullptr;
    // "#Tag": the first object with that tag.
    SceneObject* o = !scene ? nullptr : path[0] == '#' ? scene->findWithTag(path + 1) : scene->findPath(path);
    if (!o || !o->activeInHierarchy()) return out.c_str();
    const Vec3 world = o->position();
    const Engine& e = browserGame->host->engine();
    const int w = e.screenWidth(), h = e.screenHeight();
    Vec2 at;
    bool found = false;
    for (const auto& item : client::layoutUi(*scene, w, h))
        if (item.object == o) {
            at = item.rect.centre();
            found = true;
        }
    if (!found) {
        const Camera* cam = Camera::main(*scene);
        if (!cam || cam->orthographic) return out.c_str();
        const Vec3 local = cam->object()->rotation().inverse() * (o->position() - cam->object()->position());
        if (local.z <= 0.0f) return out.c_str();
        const float vw = std::max(1.0f, cam->viewport.w * w), vh = std::max(1.0f, cam->viewport.h * h);
        const float t = std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
        const float nx = local.x / (local.z * t * (vw / vh)), ny = local.y / (local.z * t);
        at = {cam->viewport.x * w + (nx + 1.0f) * 0.5f * vw, cam->viewport.y * h + (ny + 1.0f) * 0.5f * vh};
    }
    out = "{\"x\":" + std::to_string(at.x) + ",\"y\":" + std::to_string(h - at.y) + ",\"width\":" +
          std::to_string(w) + ",\"height\":" + std::to_string(h) + ",\"world\":[" + std::to_string(world.x) + "," +
          std::to_string(world.y) + "," + std::to_string(world.z) + "]}";
    return out.c_str();
}
// The on-screen controls: JSON {"on", "stick":[x,y,r], "fire":[x,y,r], "pause":[x,y,r]}
// in drawable pixels from the top left.
EMSCRIPTEN_KEEPALIVE const char* dw_web_touch_controls() {
    static std::string out;
    if (!browserGame) return "{}";
    const auto& t = browserGame->session->touchControls();
    const int h = browserGame->host->engine().screenHeight();
    auto circle = [h](Vec2 c, float r) {
        return "[" + std::to_string(c.x) + "," + std::to_string(h - c.y) + "," + std::to_string(r) + "]";
    };
    out = std::string("{\"on\":") + (t.enabled ? "true" : "false") + ",\"stick\":" + circle(t.stickCentre, t.stickRadius) +
          ",\"fire\":" + circle(t.fireCentre, t.fireRadius) + ",\"pause\":" + circle(t.pauseCentre, t.pauseRadius) + "}";
    return out.c_str();
}
// The save's values, for the page (and its tests) to show what is kept.
EMSCRIPTEN_KEEPALIVE int dw_web_get_int(const char* key) {
    return browserGame ? browserGame->host->store().getInt(key) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* dw_web_get_string(const char* key) {
    static std::string value;
    value = browserGame ? browserGame->host->store().getString(key) : "";
    return value.c_str();
}
}

// Whether the settings file names a setting (the browser's defaults differ).
bool fileNames(const Configuration& config, const std::string& name) {
    FILE* f = std::fopen(config.file().c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text.find("\"" + name + "\"") != std::string::npos;
}

int runGame(const ClientOptions& o) {
    Configuration config = Configuration::load();
    // A phone's screen may run at 120 Hz: 60 frames a second unless the player chose.
    if (!fileNames(config, playersettings::kFrameCap) && !std::getenv("DUSKWARD_FRAME_CAP"))
        config.set(playersettings::kFrameCap, "60", "the browser's default");
    auto game = std::make_unique<BrowserGame>();
    game->host = std::make_unique<Host>(hostOptions(o, config));
    game->host->configure(config);
    auto opened = ClientSession::open(*game->host, config, o);
    if (!opened.session) {
        game->host->log().error(opened.error);
        return 1;
    }
    game->session = std::move(opened.session);
    game->session->quitGoesToStart = true;  // a page cannot close itself
    game->session->autoResolution = true;
    browserGame = game.release();  // lives as long as the page
    emscripten_set_main_loop(browserFrame, 0, false);
    return 0;
}
#else
int runGame(const ClientOptions& o) {
    const Configuration config = Configuration::load();
    Host host(hostOptions(o, config));
    host.configure(config);
    int result = 0;
    {
        auto opened = ClientSession::open(host, config, o);
        if (opened.session) {
            ClientSession& session = *opened.session;
            while (session.frame())
                if (const double rest = session.secondsToNextFrame(); rest > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(rest));
            result = session.finish();
        } else if (opened.headless) {
            host.log().warning(opened.error + "; playing headless with autoplay instead");
            result = playHeadless(host, config, o);
        } else {
            host.log().error(opened.error);
            result = 1;
        }
    }
    const bool saved = host.save();
    if (const int sig = Host::stopSignal()) {
        host.log().info(std::string("stopped by ") + stopsignal::name(sig) +
                        (saved ? "; the progress is saved" : ""));
        return 128 + sig;
    }
    return saved ? result : 1;
}

#endif

}  // namespace dw::game_app
