#pragma once
// A small fixture: an engine on an in-memory store playing a scene given as text.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"

struct HeadlessScene : ::testing::Test {
    dw::SettingsStore store;
    dw::Engine engine{store};
    static constexpr float dt = 1.0f / 60.0f;
    void load(const std::string& json) {
        std::string err;
        ASSERT_TRUE(engine.loadSceneFromText("t", json, &err)) << err;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.step(dt);
    }
    // Steps until `seconds` of game time have passed.
    void run(double seconds) {
        double until = engine.time() + seconds;
        while (engine.time() < until - 1e-9) engine.step(dt);
    }
    dw::SceneObject* at(const std::string& p) { return engine.scene()->findPath(p); }
    bool shown(const std::string& p) { return at(p) && at(p)->activeInHierarchy(); }
};
