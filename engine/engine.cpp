#include "engine/engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/physics.h"
#include "engine/scene_loader.h"

namespace dw {

Engine::Engine(SettingsStore& store, EngineOptions options)
    : options_(std::move(options)),
      store_(&store),
      log_(options_.log ? options_.log : &ownLog_),
      random_(options_.seed),
      web_(&fakeWeb_),
      browser_(&headlessBrowser_),
      physics_(std::make_unique<Physics>()),
      routines_(*this) {}

Engine::~Engine() {
    routines_.endAll();
    scene_.reset();
}

std::string Engine::setting(const std::string& key, const std::string& fallback) const {
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
}

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> out;
    // With the error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(options_.contentDir / "scenes", ec))
        if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool Engine::install(std::unique_ptr<Scene> s) {
    routines_.endAll();
    physics_->reset();
    dragTarget = {};
    // Cleared before goLive(), so a load requested by the new scene's creation steps is not wiped.
    pendingLoad_.clear();
    scene_.reset();  // the old scene ends before the new one's creation steps
    scene_ = std::move(s);
    scene_->goLive();
    return true;
}

bool Engine::loadSceneNow(const std::string& name, std::string* error) {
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
    if (!loadSceneNow(name, &err)) {
        lastLoadError_ = err;
        log_->error(err);
    }
}

void Engine::step(float unscaledDelta) {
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
    inFrame_ = false;
}

// With 256 sounds waiting the oldest 128 go, leaving 129 once this one is added.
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
