#include "apps/game/game_loop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "apps/driver/driver.h"
#include "apps/game/game_services.h"
#include "client/audio.h"
#include "client/input_map.h"
#include "client/renderer.h"
#include "client/ui_layout.h"
#include "client/window.h"
#include "game/state/keys.h"

namespace dw::game_app {

using client::ClientOptions;
using json = nlohmann::json;

namespace {

const char* kVolumeKey = "client.volume";
const char* kMusicVolumeKey = "client.musicVolume";

DriverOptions driverOptions(const ClientOptions& o) {
    DriverOptions d;
    d.seed = o.seed;
    d.contentDir = o.contentDir;
    d.echoLog = true;
    if (!o.storePath.empty()) d.storePath = o.storePath;
    else if (const char* env = std::getenv("DUSKWARD_STORE"); env && *env) d.storePath = env;
    else d.storePath = (SettingsStore::defaultDataDir() / "save.sqlite").string();
    return d;
}

void enableAutoplay(Driver& d) {
    if (!Driver::extraCommands().count("autoplay")) {
        std::fprintf(stderr, "duskward: this build has no autoplay controller\n");
        return;
    }
    json a = d.handle({{"cmd", "autoplay"}, {"on", true}});
    if (!a.value("ok", false)) std::fprintf(stderr, "duskward: autoplay: %s\n", a.value("error", "").c_str());
}

bool loadStart(Driver& d, const ClientOptions& o) {
    std::string name = o.scene.empty() ? client::startScene(d.engine()) : o.scene;
    if (name.empty()) {
        std::fprintf(stderr, "duskward: no scenes in %s/scenes\n", d.engine().contentDir().string().c_str());
        return false;
    }
    json a = d.handle({{"cmd", "load"}, {"scene", name}});
    if (!a.value("ok", false)) {
        std::fprintf(stderr, "duskward: cannot load the scene '%s': %s\n", name.c_str(), a.value("error", "").c_str());
        return false;
    }
    return true;
}

void announce(const std::vector<std::string>& warnings) {
    for (auto& w : warnings) std::fprintf(stderr, "duskward: %s\n", w.c_str());
}

bool saveStore(Driver& d) {
    if (d.store().flush()) return true;
    std::fprintf(stderr, "duskward: the save could not be written to %s\n", d.store().file().string().c_str());
    return false;
}

}  // namespace

int runHeadless(const ClientOptions& o, const std::string& why) {
    std::fprintf(stderr, "duskward: %s; playing headless with autoplay instead\n", why.c_str());
    GameServices services;
    Driver d(driverOptions(o));
    announce(loadGameSettings(d.engine()));
    installGameServices(d, services, false);
    // A save that never reached the menu has no hero yet, and a match without one
    // leaves the autoplay nothing to play: it gets the first-run hero, as the
    // intro would give it.
    if (d.store().getInt(keys::hero, 0) == 0) {
        d.store().setInt(keys::hero, 1);
        std::fprintf(stderr, "duskward: this save has no hero yet; the autoplay plays hero 1\n");
    }
    enableAutoplay(d);
    // Without a scene asked for, the autoplay plays a match rather than wait at the intro.
    ClientOptions h = o;
    if (h.scene.empty()) {
        auto names = d.engine().sceneNames();
        if (std::find(names.begin(), names.end(), "wave0") != names.end()) h.scene = "wave0";
    }
    if (!loadStart(d, h)) return 1;
    long long frames = o.frames > 0 ? o.frames : 36000;
    json a = d.handle({{"cmd", "step"}, {"frames", frames}});
    json state = d.handle({{"cmd", "state"}});
    std::printf("%s\n", state.dump().c_str());
    if (!a.value("ok", false)) std::fprintf(stderr, "duskward: %s\n", a.value("error", "").c_str());
    bool saved = saveStore(d);
    return a.value("ok", false) && saved ? 0 : 1;
}

int runClient(const ClientOptions& o) {
    using Clock = std::chrono::steady_clock;
    const bool shot = !o.screenshot.empty();
    if (shot) client::preferOffscreenWithoutDisplay();
    else if (!client::displayAvailable()) return runHeadless(o, "no display found (DISPLAY is not set)");

    client::GlWindow win;
    std::string err;
    if (!win.open(o.width, o.height, !shot, o.fullscreen && !shot, true, &err)) {
        if (shot) {
            std::fprintf(stderr, "duskward: cannot render the screenshot: %s\n", err.c_str());
            return 1;
        }
        return runHeadless(o, err);
    }
    client::Renderer renderer;
    if (!renderer.init(&err, win.es())) {
        std::fprintf(stderr, "duskward: OpenGL set-up failed: %s\n", err.c_str());
        win.close();
        return shot ? 1 : runHeadless(o, "no usable OpenGL");
    }
    client::RenderTarget target;
    if (shot && !target.create(o.width, o.height, &err, 4)) {
        std::fprintf(stderr, "duskward: %s\n", err.c_str());
        return 1;
    }

    GameServices services;
    Driver driver(driverOptions(o));
    Engine& engine = driver.engine();
    announce(loadGameSettings(engine));
    installGameServices(driver, services, true);
    client::HouseAds& card = *services.card;
    // The card's seconds are the wall clock's in a window; a screenshot keeps the frames' own time.
    if (!shot) {
        const auto start = Clock::now();
        card.clock = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    }
    if (o.autoplay) enableAutoplay(driver);
    if (!loadStart(driver, o)) return 1;

    SettingsStore& store = driver.store();
    client::Audio audio;
    if (o.volume >= 0) store.setFloat(kVolumeKey, o.volume);
    if (o.musicVolume >= 0) store.setFloat(kMusicVolumeKey, o.musicVolume);
    audio.masterVolume = store.hasKey(kVolumeKey) ? store.getFloat(kVolumeKey) : 1.0f;
    audio.musicVolume = store.hasKey(kMusicVolumeKey) ? store.getFloat(kMusicVolumeKey) : 0.6f;
    if (!shot) audio.open();

    client::UiPointer ui;
    client::InputMapper input(engine, ui);
    input.touch.enabled = o.touch || SDL_GetNumTouchDevices() > 0;
    auto refreshSize = [&] {
        int dw = o.width, dh = o.height, ww = o.width, wh = o.height;
        if (!shot) {
            win.drawableSize(dw, dh);
            win.windowSize(ww, wh);
        }
        input.setWindowSize(dw, dh, ww, wh);
        engine.setScreenSize(input.width(), input.height());
    };
    refreshSize();
    SDL_GL_SetSwapInterval(o.vsync && !shot ? 1 : 0);
    if (!shot) {
        SDL_StartTextInput();
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
    }
    if (std::string(win.driver()) == "offscreen") std::fprintf(stderr, "duskward: rendering offscreen (no X server)\n");

    bool running = true, fullscreen = o.fullscreen, showStats = o.stats, cardWasShown = false;
    long long frame = 0;
    const Scene* lastScene = nullptr;
    auto last = Clock::now();
    double fps = 0, logicMs = 0;
    int result = 0;
    while (running) {
        auto frameStart = Clock::now();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (card.takeEvent(ev)) continue;
            if (ev.type == SDL_QUIT) running = false;
            else if (ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                    ev.window.event == SDL_WINDOWEVENT_RESIZED))
                refreshSize();
            else if (ev.type == SDL_CONTROLLERDEVICEADDED) SDL_GameControllerOpen(ev.cdevice.which);
            else if (ev.type == SDL_FINGERDOWN) input.touch.enabled = true;
            else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F3 && !ev.key.repeat) showStats = !showStats;
            switch (input.handle(ev)) {
                case client::InputAction::TogglePause: input.paused = !input.paused; break;
                case client::InputAction::Resume: input.paused = false; break;
                case client::InputAction::Quit: running = false; break;
                case client::InputAction::ToggleFullscreen:
                    fullscreen = !fullscreen;
                    SDL_SetWindowFullscreen(win.window(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    refreshSize();
                    break;
                case client::InputAction::None: break;
            }
        }
        if (!running) break;

        auto now = Clock::now();
        float dt = shot ? driver.frameTime()
                        : std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
        last = now;
        // A screenshot shows the answers a player would have waited for (the score
        // board's), not whatever a fast offscreen loop reached first.
        if (shot) {
            auto until = Clock::now() + std::chrono::seconds(15);
            while (engine.web().busy() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!input.paused) {
            input.beginFrame(dt);
            auto tl = Clock::now();
            driver.stepFrame(dt);
            logicMs = std::chrono::duration<double, std::milli>(Clock::now() - tl).count();
        }
        // The advert card takes the screen: what the player held goes, nothing clicks.
        if (card.shown() && !cardWasShown) input.releaseAll();
        card.update();
        cardWasShown = card.shown();
        if (engine.scene() != lastScene) {
            lastScene = engine.scene();
            if (lastScene) audio.prepare(*lastScene);
        }
        audio.update(engine);

        bool lock = engine.input().cursorLocked && !input.paused && !shot && !card.shown();
        SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
        SDL_ShowCursor(!lock && (engine.input().cursorVisible || input.paused || card.shown()) ? SDL_ENABLE : SDL_DISABLE);

        client::OverlayState ov;
        ov.input = &input;
        ov.ui = &ui;
        ov.card = &card;
        if (showStats) {
            const auto& st = renderer.stats();
            char line[256];
            std::snprintf(line, sizeof line,
                          "%.0f fps  logic %.2f ms  scene %.2f ms  GL %.2f ms  %d draws  %d meshes  %lld vertices  %s",
                          fps, logicMs, st.traversalMs, st.submitMs, st.drawCalls, st.instances, st.vertices,
                          engine.scene() ? engine.scene()->name().c_str() : "-");
            ov.corner = line;
        }
        if (shot) target.bind();
        renderer.render(engine, input.width(), input.height(), ov);
        ++frame;
        if (shot && frame >= o.frames) {
            std::vector<uint8_t> rgb;
            target.resolve();
            if (!renderer.readPixels(o.width, o.height, rgb) || !client::writePng(o.screenshot, o.width, o.height, rgb, &err)) {
                std::fprintf(stderr, "duskward: screenshot failed: %s\n", err.empty() ? "cannot read the frame" : err.c_str());
                result = 1;
            } else {
                std::fprintf(stderr, "duskward: wrote %s (%dx%d, scene %s, %lld frames)\n", o.screenshot.c_str(), o.width,
                             o.height, engine.scene() ? engine.scene()->name().c_str() : "-", frame);
            }
            break;
        }
        if (!shot) SDL_GL_SwapWindow(win.window());
        if (!shot && o.frames > 0 && frame >= o.frames) break;
        if (driver.quitRequested()) break;
        store.autoSave(engine.realtime());

        double spent = std::chrono::duration<double>(Clock::now() - frameStart).count();
        if (!shot && o.fpsCap > 0) {
            double budget = 1.0 / o.fpsCap;
            if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
        }
        double whole = std::chrono::duration<double>(Clock::now() - frameStart).count();
        if (whole > 0) fps = fps * 0.9 + (1.0 / whole) * 0.1;
    }
    audio.stopAll();
    if (!saveStore(driver)) result = 1;
    return result;
}

}  // namespace dw::game_app
