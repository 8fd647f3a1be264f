#include "engine/core/engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/physics.h"
#include "engine/data/scene_loader.h"

namespace dw {

namespace {
// How long a passing notice stays, in seconds of real time.
constexpr double kAsideNoticeSeconds = 20.0;
constexpr double kSceneNoticeSeconds = 10.0;
}  // namespace

Engine::Engine(SettingsStore& store, EngineOptions options)
    : options_(std::move(options)),
      store_(&store),
      log_(options_.log ? options_.log : &ownLog_),
      random_(options_.seed),
      web_(&fakeWeb_),
      browser_(&headlessBrowser_),
      physics_(std::make_unique<Physics>()),
      routines_(*this) {
    store_->setLog(log_);
    showSaveNotices();
}

Engine::~Engine() {
    routines_.endAll();
    scene_.reset();
    if (store_->log() == &ownLog_) store_->setLog(nullptr);  // an app's log outlives the engine
}

void Engine::showSaveNotices() {
    const SaveStatus& s = store_->status();
    if (s.version == saveVersion_) return;
    saveVersion_ = s.version;
    if (s.state == SaveState::NotSaving) notices_.show("save", "progress is not being saved: " + s.reason);
    else if (s.state == SaveState::Waiting) notices_.show("save", "waiting for the save: " + s.reason);
    else notices_.clear("save");
    if (!s.movedAside.empty() && s.movedAside != shownAside_) {
        shownAside_ = s.movedAside;
        notices_.show("save.damaged", "the old save was damaged; it was kept as " + s.movedAside.string(),
                      realtime_ + kAsideNoticeSeconds);
    }
}

bool Engine::waitForSave(float unscaledDelta) {
    if (store_->loaded()) return false;
    realtime_ += unscaledDelta;
    if (realtime_ >= nextSaveRetry_) {
        store_->retryOpen();
        nextSaveRetry_ = realtime_ + 1.0;
    }
    showSaveNotices();
    input_.endFrame();  // what was pressed meanwhile belongs to no frame
    return true;
}

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> out;
    auto list = [&](const std::filesystem::path& dir) {
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    };
    list(options_.contentDir / "scenes");
    for (const auto& dir : options_.sceneDirs) list(dir);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::filesystem::path Engine::sceneFile(const std::string& name) const {
    const std::filesystem::path own = options_.contentDir / "scenes" / (name + ".json");
    std::error_code ec;
    if (options_.sceneDirs.empty() || std::filesystem::exists(own, ec)) return own;
    for (const auto& dir : options_.sceneDirs)
        if (std::filesystem::exists(dir / (name + ".json"), ec)) return dir / (name + ".json");
    return own;
}

bool Engine::install(std::unique_ptr<Scene> s) {
    routines_.endAll();
    physics_->reset();
    dragTarget = {};
    pendingLoad_.clear();
    scene_.reset();  // the old scene ends before the new one's creation steps
    scene_ = std::move(s);
    scene_->goLive();
    return true;
}

bool Engine::loadSceneNow(const std::string& name, std::string* error) {
    if (!store_->loaded()) {  // built once the save is read (see step)
        pendingLoad_ = name;
        return true;
    }
    std::string err;
    auto s = loadSceneFile(*this, name, err);
    if (!s) {
        if (error) *error = err;
        return false;
    }
    return install(std::move(s));
}

bool Engine::loadSceneFromText(const std::string& name, const std::string& json, std::string* error) {
    std::string err;
    auto s = buildSceneFromText(*this, name, name + " (text)", json, err);
    if (!s) {
        if (error) *error = err;
        return false;
    }
    return install(std::move(s));
}

void Engine::requestLoad(const std::string& name) {
    if (pendingLoad_.empty()) pendingLoad_ = name;
}

void Engine::finishPendingLoad() {
    if (pendingLoad_.empty()) return;
    std::string name = std::move(pendingLoad_);
    pendingLoad_.clear();
    std::string err;
    if (loadSceneNow(name, &err)) return;
    lastLoadError_ = err;
    log_->error(err);
    // No screen may wait for a scene that is not there.
    notices_.show("scene", "could not open a scene: " + err, realtime_ + kSceneNoticeSeconds);
    for (const std::string& back : options_.recoveryScenes) {
        if (back == name) continue;
        std::string backErr;
        if (loadSceneNow(back, &backErr)) {
            log_->warning("went back to the scene '" + back + "'");
            return;
        }
        log_->error(backErr);
    }
}

void Engine::step(float unscaledDelta) {
    if (waitForSave(unscaledDelta)) return;
    inFrame_ = true;
    ++frame_;
    unscaledDelta_ = unscaledDelta;
    delta_ = unscaledDelta * timeScale_;
    time_ += delta_;
    realtime_ += unscaledDelta;
    if (scene_) {
        Scene& s = *scene_;
        s.runStarts();
        physics_->step(s);
        if (SceneObject* d = dragTarget.get(); d && d->scene() == &s) s.runDrag(d);
        s.runUpdates();
        web_->poll();
        routines_.resumeDue();
        s.runLateUpdates();
        s.completeDestroys(time_);
    }
    finishPendingLoad();
    input_.endFrame();
    store_->autoSave(realtime_);
    showSaveNotices();
    notices_.expire(realtime_);
    inFrame_ = false;
}

void Engine::playSound(SoundEvent e) {
    // Headless nobody takes them: keep only the latest few.
    if (sounds_.size() >= 256) sounds_.erase(sounds_.begin(), sounds_.begin() + 128);
    sounds_.push_back(std::move(e));
}

std::vector<SoundEvent> Engine::takeSounds() {
    std::vector<SoundEvent> out;
    out.swap(sounds_);
    return out;
}

} // namespace dw
