#pragma once
// The score board's tests: a web double whose answers land when the test says
// so, and the real "rank" scene played through the driver with it.
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "engine/services/web.h"
#include "game/highscores/HighScoresuGUI.h"
#include "apps/host/configuration.h"
#include "tests/support/manual_web.h"
#include "tests/support/played.h"

namespace hstest {

using dwtest::ManualWeb;

inline constexpr const char* kBase = "https://scores.test";
inline constexpr const char* kSecret = "123456";
inline const std::string kPostUrl = std::string(kBase) + "/duskward/PHP/postScore.php?";
inline const std::string kFetchUrl = std::string(kBase) + "/duskward/PHP/getHighscore.php";

// The board's scene with the settings of a test server and its answers in the test's hands.
struct Rank : dwtest::Played {
    ManualWeb web;
    explicit Rank(dw::DriverOptions o = {}) : Played(std::move(o)) {
        engine().setWeb(&web);
        engine().settings().scoreServerUrl = kBase;
        engine().settings().scoreSecretKey = kSecret;
        engine().settings().storePageUrl = "https://shop.test/page";
    }
    ~Rank() override { engine().setWeb(nullptr); }  // the engine outlives `web`
    void handOff(int score, int hero, const std::string& name = "ana") {
        store().setInt("CurrentScore", score);
        store().setInt("CurrentScore2", hero);
        store().setString("nomeuser", name);
    }
    // Loads and plays the first frame, in which the opening runs.
    ::testing::AssertionResult open(const std::string& scene = "rank") {
        auto loaded = load(scene);
        if (loaded) step();
        return loaded;
    }
    // The rank scene's file with one piece of it changed, for loadText.
    static std::string sceneWith(const std::string& from, const std::string& to) {
        std::ifstream in(std::string(DUSKWARD_SOURCE_DIR) + "/content/scenes/rank.json");
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    dw::game::HighScoresuGUI& hs() {
        auto* h = engine().scene()->findComponentOf<dw::game::HighScoresuGUI>();
        if (!h) throw std::runtime_error("no board in the scene");
        return *h;
    }
    std::string rowName(int r) { return text("Canvas/FrameContents/Row" + std::to_string(r) + "/NameBox/Label"); }
    std::string rowPlace(int r) { return text("Canvas/FrameContents/Row" + std::to_string(r) + "/PositionBox/Label"); }
    std::string rowScore(int r) { return text("Canvas/FrameContents/Row" + std::to_string(r) + "/ScoreBox/Label"); }
    bool rowActive(int r) {
        auto* o = at("Canvas/FrameContents/Row" + std::to_string(r));
        return o && o->activeSelf();
    }
    // Presses a 3D key with a touch that begins this frame.
    void touchKey(const std::string& key, int finger = 0) {
        auto* k = at("Teclado/" + key);
        ASSERT_NE(k, nullptr) << key;
        engine().input().touchBegin(finger, screenPoint(k->position()));
    }
    dw::Vec2 screenPoint(dw::Vec3 world) {
        dw::Camera* cam = dw::Camera::main(*engine().scene());
        const dw::Vec3 local = cam->object()->inverseTransformPoint(world);
        const float w = static_cast<float>(engine().screenWidth()), h = static_cast<float>(engine().screenHeight());
        const float t = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float nx = local.x / local.z / (t * w / h), ny = local.y / local.z / t;
        return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h};
    }
    void releaseTouches() {
        for (auto t : engine().input().touches()) engine().input().touchEnd(t.fingerId, t.position);
    }
    void tap(const std::string& key) {
        touchKey(key);
        step();
        releaseTouches();
        step();
    }
};

// A server table answer of n rows: "p<i>\t<score>\t<hero>\n", scores falling from `top`.
inline std::string table(int n, int top = 10000) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "p" + std::to_string(i) + "\t" + std::to_string(top - i) + "\t" + std::to_string(i % 7 + 1) + "\n";
    return s;
}

}  // namespace hstest
