#pragma once
// The engine: one scene at a time, one thread, one frame loop.
//
// A frame, in order (Engine::step):
//   1. time advances by the frame time × time scale
//   2. start handlers of every component not yet started (after the creation
//      step of every object then present), in creation order
//   3. physics: trigger-enter handlers for contacts that began
//   4. drag handlers of the object the pointer drags
//   5. update handlers of every active, enabled component, in creation order
//   6. web answers that arrived are handed over; routines whose waits have ended
//      resume (those waiting on web answers first, in arrival order)
//   7. late-update handlers
//   8. destroys that are due are completed (their routines end with them)
//   9. a requested scene load is completed: the old scene and its routines end,
//      the new scene is built and its creation steps run
//  10. the input layer's "this frame" facts are cleared
//  11. the store writes itself to disk when its auto-save interval is up
//  12. the save's notices are brought up to date and old notices expire
// Routines started during a frame run to their first wait at once.
//
// No scene is built and no frame runs while the save exists but cannot be read
// yet (another copy of the game has it): step() only retries it, once a second,
// and a load asked for meanwhile waits for it. A requested load that fails goes
// to the first recovery scene that loads, so no screen waits for a scene that is
// not there; the notices tell the player either way.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/game_settings.h"
#include "engine/services/notices.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/services/services.h"
#include "engine/data/store.h"
#include "engine/services/web.h"

namespace dw {

class Physics;

class Ads;
class AppScreens;
class SocialService;

// The services an app hands the engine beyond the headless ones it keeps itself;
// null: the build has none (no advert is shown, no platform view opens). The
// engine does not own them.
struct EngineServices {
    Ads* ads = nullptr;
    SocialService* social = nullptr;
    AppScreens* screens = nullptr;
};

struct EngineOptions {
    std::filesystem::path contentDir = DUSKWARD_CONTENT_DIR;
    // Further folders of scenes, read after contentDir/scenes (the tests' own
    // scenes, which need scripts the game does not have).
    std::vector<std::filesystem::path> sceneDirs;
    int screenWidth = 1280;
    int screenHeight = 720;
    uint64_t seed = 0x5eed;
    // The app's log, when it must exist before the engine (the save reports
    // through it while it opens); null: the engine keeps its own.
    Log* log = nullptr;
    // Where a requested load that fails goes instead, the first that loads (the game
    // gives its menu, then its intro).
    std::vector<std::string> recoveryScenes;
    EngineServices services;
    GameSettings settings;
};

class Engine {
public:
    explicit Engine(SettingsStore& store, EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- services (replaceable; the engine does not own replacements)
    SettingsStore& store() { return *store_; }
    Input& input() { return input_; }
    Log& log() { return *log_; }
    Random& random() { return random_; }
    Notices& notices() { return notices_; }
    const Notices& notices() const { return notices_; }
    WebService& web() { return *web_; }
    Browser& browser() { return *browser_; }
    Physics& physics() { return *physics_; }
    RoutineScheduler& routines() { return routines_; }
    void setWeb(WebService* w) { web_ = w ? w : &fakeWeb_; }
    void setBrowser(Browser* b) { browser_ = b ? b : &headlessBrowser_; }
    Ads* ads() const { return options_.services.ads; }
    SocialService* social() const { return options_.services.social; }
    AppScreens* appScreens() const { return options_.services.screens; }
    // An app that makes a service after the engine hands it in here.
    void setAds(Ads* a) { options_.services.ads = a; }
    void setSocial(SocialService* s) { options_.services.social = s; }
    void setAppScreens(AppScreens* s) { options_.services.screens = s; }
    GameSettings& settings() { return options_.settings; }
    const GameSettings& settings() const { return options_.settings; }

    // --- scenes
    // Loads at once (driver, client, tests). Returns false with the loader's
    // message when the scene cannot be loaded; the running scene is then kept.
    // While the save is waiting the load is kept as the pending load instead.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    // Loads a scene built from JSON text (tests).
    bool loadSceneFromText(const std::string& name, const std::string& json, std::string* error = nullptr);
    // From a handler: completed at the end of this frame. The first request of a
    // frame wins; later ones in the same frame are ignored.
    void requestLoad(const std::string& name);
    const std::string& pendingLoad() const { return pendingLoad_; }
    // Completes a requested load now (the frame loop does this at the end of a
    // frame; the driver after a handler it called between frames).
    void finishPendingLoad();
    Scene* scene() { return scene_.get(); }
    std::vector<std::string> sceneNames() const;
    const std::filesystem::path& contentDir() const { return options_.contentDir; }
    // The file of scene `name`: in contentDir/scenes, else the first of sceneDirs
    // that has it; contentDir's path when none has.
    std::filesystem::path sceneFile(const std::string& name) const;
    // Message of the last failed load (requested from a handler), empty if none.
    const std::string& lastLoadError() const { return lastLoadError_; }

    // --- frame loop
    void step(float unscaledDelta);
    long long frameCount() const { return frame_; }
    float deltaTime() const { return delta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    double time() const { return time_; }
    double realtime() const { return realtime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    int screenWidth() const { return options_.screenWidth; }
    int screenHeight() const { return options_.screenHeight; }
    void setScreenSize(int w, int h) { options_.screenWidth = w; options_.screenHeight = h; }

    // The object the pointer drags, if any (fed by the client or driver).
    ObjRef dragTarget;

    // Sounds played since the last take (the client plays them; headless drops them).
    std::vector<SoundEvent> takeSounds();
    void playSound(SoundEvent e);
    const std::vector<SoundEvent>& sounds() const { return sounds_; }


private:
    bool install(std::unique_ptr<Scene> s);
    void showSaveNotices();
    bool waitForSave(float unscaledDelta);

    EngineOptions options_;
    SettingsStore* store_;
    Input input_;
    Log ownLog_;
    Log* log_;
    Notices notices_;
    Random random_;
    FakeWeb fakeWeb_;
    Browser headlessBrowser_;
    WebService* web_;
    Browser* browser_;
    std::unique_ptr<Physics> physics_;
    RoutineScheduler routines_;
    std::unique_ptr<Scene> scene_;
    std::string pendingLoad_;
    std::string lastLoadError_;
    long long frame_ = 0;
    float delta_ = 0, unscaledDelta_ = 0;
    double time_ = 0, realtime_ = 0;
    float timeScale_ = 1.0f;
    std::vector<SoundEvent> sounds_;
    bool inFrame_ = false;
    unsigned saveVersion_ = ~0u;
    std::filesystem::path shownAside_;
    double nextSaveRetry_ = 0;
};

} // namespace dw
