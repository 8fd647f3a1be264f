#pragma once
// How tests play a scene: one frame at a time at the driver's fixed step, and
// what they ask of the running scene (an object by path, one of its components,
// whether it shows, its text).
//
// Headless plays scenes written in the test on an engine of its own, with an
// in-memory store; Played (played.h) plays the real scene files through the
// driver, as duskward-driver does. A test that needs more derives from one of
// them (a wave match, the score board...).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "engine/core/ui.h"

namespace dwtest {

class Play {
public:
    static constexpr float dt = 1.0f / 60.0f;
    float frameTime = dt;  // of each frame step() and run() play
    virtual ~Play() = default;

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) stepOnce(frameTime);
    }
    // Steps until `seconds` of game time have passed: at a time scale of 0.5
    // that takes twice the frames. A microsecond short counts as there, so a
    // time given as a float ends on the frame it means.
    void run(double seconds) {
        const double until = playEngine().time() + seconds;
        while (playEngine().time() < until - 1e-6) stepOnce(frameTime);
    }
    // Steps until `done` holds; false when it did not within `maxFrames`.
    bool runUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            stepOnce(frameTime);
        }
        return done();
    }

    // The object at `path` in the running scene; null when there is none.
    dw::SceneObject* at(const std::string& path) {
        dw::Scene* s = playEngine().scene();
        return s ? s->findPath(path) : nullptr;
    }
    template <class T> T* get(const std::string& path) {
        dw::SceneObject* o = at(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    // It exists and it and every parent are active.
    bool shown(const std::string& path) {
        dw::SceneObject* o = at(path);
        return o && o->activeInHierarchy();
    }
    // Active itself, whatever its parents; a failure of the test when there is no such object.
    bool activeSelf(const std::string& path) {
        dw::SceneObject* o = at(path);
        EXPECT_NE(o, nullptr) << "no object " << path;
        return o && o->activeSelf();
    }
    // Of its Text, 3D text or input field; a marker that says why when there is none.
    std::string text(const std::string& path) {
        dw::SceneObject* o = at(path);
        if (!o) return "<no object " + path + ">";
        if (auto* t = o->getComponent<dw::Text>()) return t->text;
        if (auto* t = o->getComponent<dw::Text3D>()) return t->text;
        if (auto* t = o->getComponent<dw::InputField>()) return t->text;
        return "<no text on " + path + ">";
    }

protected:
    virtual dw::Engine& playEngine() = 0;
    virtual void stepOnce(float seconds) = 0;
};

// The engine's options with the scenes only tests play read after the game's.
inline dw::EngineOptions testEngineOptions(dw::EngineOptions o = {}) {
    o.sceneDirs.push_back(DUSKWARD_TEST_SCENES_DIR);
    return o;
}

// An engine of its own on an in-memory store; it finds the tests' scenes too.
struct Headless : Play {
    dw::SettingsStore store;
    dw::Engine engine{store, testEngineOptions()};

    ::testing::AssertionResult load(const std::string& json, const std::string& name = "t") {
        std::string err;
        if (!engine.loadSceneFromText(name, json, &err)) return ::testing::AssertionFailure() << err;
        return ::testing::AssertionSuccess();
    }
    // A scene file of the game's content, by name.
    ::testing::AssertionResult loadScene(const std::string& name) {
        std::string err;
        if (!engine.loadSceneNow(name, &err)) return ::testing::AssertionFailure() << err;
        return ::testing::AssertionSuccess();
    }

protected:
    dw::Engine& playEngine() override { return engine; }
    void stepOnce(float seconds) override { engine.step(seconds); }
};

// For TEST_F.
struct HeadlessTest : ::testing::Test, Headless {};

// A parameterised case's name from the words that describe it: "a shot at the
// foe" runs as ".../a_shot_at_the_foe".
inline std::string caseName(std::string words) {
    for (char& c : words)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return words;
}

}  // namespace dwtest
