/*
 * Runs a real engine without a window by advancing fixed frames of 1/60 s, so tests load a scene
 * from JSON text, step it and read the objects back by path.
 */
#pragma once
// A headless engine with an in-memory store, for scenes written inline.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/store.h"

namespace kittest {

struct Headless {
    // Declared before the engine, which is constructed from it and destroyed first.
    dw::SettingsStore store;
    dw::Engine engine{store};
    static constexpr float dt = 1.0f / 60.0f;

    ::testing::AssertionResult load(const std::string& json) {
        std::string err;
        if (!engine.loadSceneFromText("t", json, &err)) return ::testing::AssertionFailure() << err;
        return ::testing::AssertionSuccess();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.step(dt);
    }
    // Rounds to the nearest whole frame: 0.55 s gives 33 steps.
    void run(float seconds) { step(static_cast<int>(seconds / dt + 0.5f)); }
    dw::SceneObject* obj(const std::string& path) { return engine.scene()->findPath(path); }
    template <class T> T* get(const std::string& path) {
        dw::SceneObject* o = obj(path);
        return o ? o->getComponent<T>() : nullptr;
    }
};

}  // namespace kittest
