#include "apps/game/client_session.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "client/browser.h"
#include "client/house_ads.h"
#include "engine/services/app_screens.h"
#include "engine/core/ui.h"
#include "game/match/gerenciarpartida.h"
#include "game/match/waves.h"

namespace dw::game_app {

using client::ClientOptions;

namespace {

// Where the volumes were kept before the settings file had them.
const char* kOldVolumeKey = "client.volume";
const char* kOldMusicVolumeKey = "client.musicVolume";
// Marks a save whose volumes were taken over, so that a later start does not put the old values
// over newer choices.
const char* kSettingsMovedKey = "client.settingsMoved";

// An empty name asks for the default start scene. Failures are logged here, so the caller only has
// to act on the false.
bool loadStart(Host& host, const std::string& asked) {
    const std::string name = asked.empty() ? client::startScene(host.engine()) : asked;
    if (name.empty()) {
        host.log().error("no scenes in " + (host.engine().contentDir() / "scenes").string());
        return false;
    }
    std::string err;
    if (!host.load(name, &err)) {
        host.log().error("cannot load the scene '" + name + "': " + err);
        return false;
    }
    return true;
}

// A label's key hint, " (H)" at its end, means nothing on a touch screen.
void dropKeyHints(Scene& scene) {
    for (Text* t : scene.findComponentsOf<Text>(true)) {
        const std::string& s = t->text;
        const size_t n = s.size();
        if (n >= 5 && s[n - 1] == ')' && s[n - 4] == ' ' && s[n - 3] == '(' && s[n - 2] > ' ' &&
            static_cast<unsigned char>(s[n - 2]) < 0x80)
            t->text = s.substr(0, n - 4);
    }
}

// Linked programs go beside the save (the user's data folder); a session
// that saves nothing keeps none.
std::string programCacheFor(const Host& host) {
    const std::string& store = host.options().storePath;
    if (store.empty()) return "";
    return (std::filesystem::path(store).parent_path() / "programs").string();
}

// --quality for this run, else the player's setting.
client::QualityChoice qualityFor(const ClientOptions& o, const client::PlayerSettings& ps) {
    client::QualityChoice c = ps.quality;
    if (!o.quality.empty()) client::parseQualityChoice(o.quality, c);
    return c;
}

}  // namespace

ClientSession::Opened ClientSession::open(Host& host, const Configuration& config, const ClientOptions& o) {
    auto policy = std::make_unique<ScreenshotPolicy>(o);
    policy->prepareDisplay();
    if (!policy->on() && !client::displayAvailable()) return {nullptr, "no display found (DISPLAY is not set)", true};
    auto screen = std::make_unique<Screen>();
    std::string err;
    const bool full = o.fullscreen || playerSettingsFrom(config).fullscreen;
    if (!screen->window.open(o.width, o.height, policy->windowVisible(), policy->fullscreen(full), true, &err))
        return {nullptr, policy->on() ? "cannot render the screenshot: " + err : err, !policy->on()};
    screen->renderer->programCache = programCacheFor(host);
    screen->renderer->setQuality(qualityFor(o, playerSettingsFrom(config)));
    if (!screen->renderer->init(&err, screen->window.es()))
        return {nullptr, "OpenGL set-up failed: " + err, !policy->on()};
    if (!policy->createTarget(&err)) return {nullptr, err, false};
    return {std::unique_ptr<ClientSession>(new ClientSession(host, config, o, std::move(screen), std::move(policy))),
            "", false};
}

// The settings screen that a scene's button opens (engine/services/app_screens.h).
class ClientSession::Screens final : public AppScreens {
public:
    explicit Screens(client::InputMapper& input) : input_(input) {}
    void openSettings() override {
        // Held input is let go first; otherwise a key that is down when the menu opens could stay
        // down in the game.
        input_.releaseAll();
        input_.menu.openSettings(false);
    }
private:
    client::InputMapper& input_;
};

ClientSession::ClientSession(Host& host, const Configuration& config, const ClientOptions& o,
                             std::unique_ptr<Screen> screen, std::unique_ptr<ScreenshotPolicy> policy)
    : options_(o),
      config_(config),
      screen_(std::move(screen)),
      policy_(std::move(policy)),
      host_(host),
      input_(host.engine(), ui_),
      fullscreen_(policy_->fullscreen(o.fullscreen || playerSettingsFrom(config).fullscreen)),
      showStats_(o.stats) {
    Engine& engine = host_.engine();
    host_.installWeb(config);
    host_.installSocial(config);
    host_.setBrowser(std::make_unique<client::DesktopBrowser>(host_.log()));
    card_ = &host_.installAds(std::make_unique<client::HouseAds>(engine));
    host_.installAppScreens(std::make_unique<Screens>(input_));
    // The card's seconds are the wall clock's in a window; a screenshot keeps the frames' own time.
    if (policy_->interactive()) {
        const auto start = Clock::now();
        card_->clock = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    }
    if (o.autoplay) host_.setAutoplay(true);
    if (!loadStart(host_, o.scene)) {
        running_ = false;
        result_ = 1;
        return;
    }

    // The player's settings: the configuration's, once taking over the volumes an
    // older save kept, then this run's flags (the volumes are kept, the rest is for this run).
    client::PlayerSettings& ps = input_.menu.settings;
    ps = playerSettingsFrom(config_);
    SettingsStore& store = host_.store();
    bool changed = false;
    if (!store.hasKey(kSettingsMovedKey) && (store.hasKey(kOldVolumeKey) || store.hasKey(kOldMusicVolumeKey))) {
        if (store.hasKey(kOldVolumeKey)) ps.masterVolume = std::clamp(store.getFloat(kOldVolumeKey), 0.0f, 1.0f);
        if (store.hasKey(kOldMusicVolumeKey)) ps.musicVolume = std::clamp(store.getFloat(kOldMusicVolumeKey), 0.0f, 1.0f);
        store.setInt(kSettingsMovedKey, 1);
        changed = true;
    }
    if (o.volume >= 0) { ps.masterVolume = o.volume; changed = true; }
    if (o.musicVolume >= 0) { ps.musicVolume = o.musicVolume; changed = true; }
    if (changed && policy_->interactive()) saveSettings();
    if (o.fpsCap >= 0) ps.frameCap = o.fpsCap;
    if (o.touch) ps.touch = client::TouchMode::On;
    if (o.fullscreen) ps.fullscreen = true;
    touchDevice_ = SDL_GetNumTouchDevices() > 0;
    applySettings();
    hints_.seen = ps.hintsSeen;
    if (o.safeAreaGiven) client::displayShape().safe = o.safeArea;
    refreshSize();
    SDL_GL_SetSwapInterval(o.vsync && policy_->interactive() ? 1 : 0);
    if (policy_->interactive()) {
        audio_.open();
        SDL_StartTextInput();
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
    }
    if (std::string(screen_->window.driver()) == "offscreen") host_.log().info("rendering offscreen (no X server)");
}

ClientSession::~ClientSession() { audio_.stopAll(); }

void ClientSession::refreshSize() {
    int dw = options_.width, dh = options_.height, ww = dw, wh = dh;
    float ddpi = options_.dpi;
    if (!policy_->on()) {
        screen_->window.drawableSize(dw, dh);
        screen_->window.windowSize(ww, wh);
        const int display = SDL_GetWindowDisplayIndex(screen_->window.window());
        if (ddpi <= 0 && (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0)) ddpi = 0;
    }
    // The display's density keeps every press target a thumb's size.
    const float perMm = ddpi > 0 && ww > 0 ? ddpi / 25.4f * static_cast<float>(dw) / static_cast<float>(ww) : 0;
    client::displayShape().pixelsPerMm = perMm;
    appliedSafe_ = client::displayShape().safe;
    input_.setDisplayDensity(perMm);
    input_.setWindowSize(dw, dh, ww, wh);
    host_.engine().setScreenSize(input_.width(), input_.height());
}

void ClientSession::setFullscreen(bool on) {
    if (policy_->on()) return;
    fullscreen_ = on;
    // Desktop fullscreen keeps the display's mode and resizes the window instead, so the sizes
    // have to be read again afterwards.
    SDL_SetWindowFullscreen(screen_->window.window(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    refreshSize();
}

void ClientSession::applySettings() {
    const client::PlayerSettings& ps = input_.menu.settings;
    audio_.masterVolume = ps.masterVolume;
    audio_.musicVolume = ps.musicVolume;
    input_.mouseSensitivity = 0.1f * ps.lookSensitivity;
    input_.invertLook = ps.invertLook;
    input_.touch.enabled = ps.touch == client::TouchMode::On || (ps.touch == client::TouchMode::Auto && touchDevice_);
    // A finger's aim is helped; a mouse's never.
    host_.engine().input().aimAssist = input_.touch.enabled && ps.aimAssist;
    screen_->renderer->fieldOfViewScale = ps.fieldOfView / 60.0f;
    screen_->renderer->resolutionScale = ps.resolutionScale * resolution_.scale();
    screen_->renderer->setQuality(qualityFor(options_, ps));
    if (input_.touch.enabled && host_.engine().scene()) dropKeyHints(*host_.engine().scene());
    options_.fpsCap = ps.frameCap;
    if (ps.fullscreen != fullscreen_ && !policy_->on()) setFullscreen(ps.fullscreen);
}

void ClientSession::saveSettings() {
    storePlayerSettings(input_.menu.settings, config_);
    if (!policy_->interactive()) return;  // a screenshot run keeps nobody's settings
    std::string err;
    if (!config_.save(playerSettingNames(), &err)) host_.log().warning("the settings were not kept: " + err);
}

bool ClientSession::frame() {
    const auto now = Clock::now();
    if (frames_ > 0) {
        const double interval = std::chrono::duration<double>(now - frameStart_).count();
        // A running average that takes a tenth of each new reading: at 60 fps, one frame of 50 ms
        // (20 fps) gives 54 + 2 = 56. The first frame has no earlier start to measure from.
        if (interval > 0) fps_ = fps_ * 0.9 + (1.0 / interval) * 0.1;
    }
    frameStart_ = now;
    pump();
    step();
    present();
    return running_;
}

void ClientSession::pump() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (card_->takeEvent(ev)) continue;
        if (ev.type == SDL_QUIT) running_ = false;
        else if (ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                ev.window.event == SDL_WINDOWEVENT_RESIZED))
            refreshSize();
        else if (ev.type == SDL_CONTROLLERDEVICEADDED) SDL_GameControllerOpen(ev.cdevice.which);
        else if (ev.type == SDL_FINGERDOWN && !touchDevice_) {
            touchDevice_ = true;
            applySettings();
        }
        else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F3 && !ev.key.repeat) showStats_ = !showStats_;
        switch (input_.handle(ev)) {
            case client::InputAction::Resume: break;
            case client::InputAction::Quit:
                if (quitGoesToStart) quitToStart();
                else running_ = false;
                break;
            case client::InputAction::ToggleFullscreen:
                input_.menu.settings.fullscreen = !fullscreen_;
                applySettings();
                break;
            case client::InputAction::SettingsChanged: applySettings(); break;
            case client::InputAction::SettingsDone: saveSettings(); break;
            case client::InputAction::None: break;
        }
    }
    if (Host::stopRequested()) running_ = false;
}

void ClientSession::pressNext() {
    // The caller checks that a press is left. The index moves on first, so a widget that is not
    // found is skipped with a warning, not tried again.
    const std::string& what = options_.presses[pressed_++];
    if (what.rfind("key:", 0) == 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        const std::string name = what.substr(4);
        e.key.keysym.sym = name == "escape" ? SDLK_ESCAPE : name == "return" ? SDLK_RETURN : SDL_GetKeyFromName(name.c_str());
        input_.handle(e);
        e.type = SDL_KEYUP;
        input_.handle(e);
        return;
    }
    Scene* scene = host_.engine().scene();
    if (scene)
        for (const client::UiItem& it : client::layoutUi(*scene, input_.width(), input_.height()))
            if (it.object->path() == what) {
                // Press and release happen at the widget's centre within one frame, as a complete
                // click.
                const Vec2 p = it.rect.centre();
                input_.pointerDown(0, p, true);
                input_.pointerUp(0, p);
                return;
            }
    host_.log().warning("--press: no widget shown at '" + what + "'");
}

void ClientSession::step() {
    // Insets reported since (the page or the app calls duskward_set_safe_area).
    if (!(client::displayShape().safe == appliedSafe_)) refreshSize();
    // A portrait window holds the game behind the request to turn the phone;
    // a match comes back paused.
    const bool turn = client::wantsTurn(input_.width(), input_.height());
    if (turn && !turned_) {
        if (input_.touchControlsVisible()) input_.pause();
        else input_.releaseAll();
    }
    turned_ = turn;
    if (turn) {
        lastStep_ = Clock::now();
        return;
    }
    if (frames_ >= 1 && pressed_ < options_.presses.size()) pressNext();
    const auto now = Clock::now();
    const float wall = std::clamp(std::chrono::duration<float>(now - lastStep_).count(), 1e-4f, 0.1f);
    lastStep_ = now;
    Engine& engine = host_.engine();
    held_ = running_ && policy_->holdsFrame(engine);
    if (!running_ || held_) return;
    const float dt = policy_->frameTime(wall, host_.frameTime());
    if (!input_.paused()) {
        input_.beginFrame(dt);
        const auto t0 = Clock::now();
        host_.step(dt);
        logicMs_ = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (Scene* s = engine.scene()) notices_.update(*s);
        hints_.touch = input_.touch.enabled;
        if (hints_.update(engine)) {
            input_.menu.settings.hintsSeen = hints_.seen;
            saveSettings();
        }
    }
    // The advert card takes the screen: what the player held goes, nothing clicks.
    if (card_->shown() && !cardWasShown_) input_.releaseAll();
    card_->update();
    cardWasShown_ = card_->shown();
    host_.store().autoSave(engine.realtime());
}

void ClientSession::present() {
    if (!running_ || held_) return;
    Engine& engine = host_.engine();
    if (engine.scene() != lastScene_) {
        lastScene_ = engine.scene();
        if (lastScene_) audio_.prepare(*lastScene_);
        if (lastScene_ && input_.touch.enabled) dropKeyHints(*engine.scene());
    }
    audio_.noteClicks(ui_.clicks());
    audio_.update(engine);

    const bool paused = input_.paused();
    const bool lock = engine.input().cursorLocked && !paused && policy_->interactive() && !card_->shown();
    SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(!lock && (engine.input().cursorVisible || paused || card_->shown()) ? SDL_ENABLE : SDL_DISABLE);
    client::OverlayState ov;
    ov.input = &input_;
    ov.ui = &ui_;
    ov.card = card_;
    if (showStats_) ov.corner = statsLine();
    ov.turnPhone = turned_;
    policy_->beginDraw();
    screen_->renderer->render(engine, input_.width(), input_.height(), ov);
    ++frames_;
    bool failed = false;
    if (policy_->finishDraw(*screen_->renderer, engine, frames_, host_.log(), failed)) {
        running_ = false;
        if (failed) result_ = 1;
        return;
    }
    if (policy_->interactive()) SDL_GL_SwapWindow(screen_->window.window());
    if (autoResolution) followFrameRate();
    if (options_.frames > 0 && frames_ >= options_.frames) running_ = false;
}

std::string ClientSession::statsLine() const {
    const auto& st = screen_->renderer->stats();
    Scene* scene = host_.engine().scene();
    char line[256];
    std::snprintf(line, sizeof line,
                  "%.0f fps  logic %.2f ms  scene %.2f ms  GL %.2f ms  %d draws  %d meshes  %lld vertices  %s", fps_,
                  logicMs_, st.traversalMs, st.submitMs, st.drawCalls, st.instances, st.vertices,
                  scene ? scene->name().c_str() : "-");
    return line;
}

double ClientSession::secondsToNextFrame() const {
    if (!running_) return 0;
    if (held_) return policy_->restWhileHeld();
    if (!policy_->interactive() || options_.fpsCap <= 0) return 0;
    const double spent = std::chrono::duration<double>(Clock::now() - frameStart_).count();
    // With a cap of 60 a frame has 16.7 ms; after 5 ms of work, 11.7 are left to wait. A frame
    // that overran gives 0, not a negative time.
    return std::max(0.0, 1.0 / options_.fpsCap - spent);
}

void ClientSession::suspend(bool pause) {
    if (pause && !input_.paused()) input_.pause();  // (lets go of everything held too)
    else input_.releaseAll();
    host_.save();
}

bool ClientSession::inMatch() const {
    const Scene* s = host_.engine().scene();
    return s && (s->findComponentOf<game::waves>() || s->findComponentOf<game::gerenciarpartida>());
}

void ClientSession::quitToStart() {
    input_.menu.close();
    input_.releaseAll();
    host_.save();
    if (!loadStart(host_, "")) running_ = false;
}

bool ClientSession::rebuildGraphics(std::string* error) {
    // The old objects died with the context; the renderer is made again whole
    // (shaders, buffers, font atlas, portraits, shadow map, low-resolution target).
    // The old one's names are dead, and its end must not delete the new one's.
    screen_->renderer->abandonContext();
    auto fresh = std::make_unique<client::Renderer>();
    fresh->programCache = programCacheFor(host_);
    if (!fresh->init(error, screen_->window.es())) return false;
    screen_->renderer = std::move(fresh);
    applySettings();
    lastScene_ = nullptr;
    return true;
}

void ClientSession::fullscreenChanged(bool on) {
    fullscreen_ = on;
    input_.menu.settings.fullscreen = on;
    refreshSize();
}

void ClientSession::followFrameRate() {
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    const double target = options_.fpsCap > 0 ? std::min(60, options_.fpsCap) : 60;
    if (resolution_.frame(now, target, !input_.paused())) applySettings();
}

int ClientSession::finish() {
    audio_.stopAll();
    // A failed save turns the exit code into 1, while an earlier failure is kept even if the save
    // succeeds.
    if (!host_.save()) result_ = 1;
    return result_;
}

}  // namespace dw::game_app
