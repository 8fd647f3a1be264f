/*
 * Lets a test play the high-score board frame by frame with full control over the server's
 * answers. Rank owns a driver, points its engine at ManualWeb and sets a test address and secret.
 * A test stores a score with handOff, loads a scene and steps; requests made by the board pile up
 * in ManualWeb. A reply is only queued by the test and reaches the board when the web service is
 * next polled. The remaining helpers read the scene's texts and rows, and turn 3D keys into screen
 * touches.
 */
#pragma once
// Shared by the high-score tests: a web double whose answers land when the test
// says so, and a driver with the "rank" scene's settings.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "apps/driver/driver.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/web.h"
#include "game/highscores/HighScoresuGUI.h"
#include "game/highscores/score_settings.h"

namespace hstest {

// Requests wait until the test replies; replies land in the next poll, in reply order.
struct ManualWeb : dw::WebService {
    struct Request {
        std::string url;
        dw::FormFields fields;
        // Shared with whoever made the request, so writing into it is how the answer is delivered.
        std::shared_ptr<dw::WebAnswer> answer;
        std::string field(const std::string& k) const {
            for (auto& [key, v] : fields)
                if (key == k) return v;
            // A marker instead of an empty string, so a field that was not sent differs from one
            // sent empty.
            return "<none>";
        }
    };
    std::vector<Request> requests;
    std::deque<std::pair<std::shared_ptr<dw::WebAnswer>, std::string>> ready;
    uint64_t delivered = 0;

    void post(const std::string& url, const dw::FormFields& fields, std::shared_ptr<dw::WebAnswer> answer) override {
        requests.push_back({url, fields, std::move(answer)});
    }
    // Replies may be given in another order than the requests, to test late answers. An index
    // without a request throws out_of_range.
    void reply(size_t i, std::string text) { ready.emplace_back(requests.at(i).answer, std::move(text)); }
    void poll() override {
        for (auto& [a, t] : ready) {
            a->text = t;
            // The counter runs on across polls, so arrival numbers keep rising in reply order.
            // done is set last, after the text and the number are in place.
            a->arrival = (1ull << 40) + ++delivered;
            a->done = true;
        }
        ready.clear();
    }
    // True just for replies that wait for a poll; requests without a reply do not count as busy.
    bool busy() const override { return !ready.empty(); }
    // Counts by a piece of the address over all requests made so far, answered or not.
    size_t count(const std::string& pathPart) const {
        size_t n = 0;
        for (auto& r : requests) n += r.url.find(pathPart) != std::string::npos;
        return n;
    }
};

inline constexpr const char* kBase = "https://scores.test";
inline constexpr const char* kSecret = "123456";
inline const std::string kPostUrl = std::string(kBase) + "/duskward/PHP/postScore.php?";
inline const std::string kFetchUrl = std::string(kBase) + "/duskward/PHP/getHighscore.php";

// A driver playing the real scene files with a chosen web service.
struct Rank {
    ManualWeb web;  // outlives the driver
    dw::Driver d;
    // The settings go in before a scene is loaded, so a board that opens later finds the test's
    // address and secret.
    explicit Rank(dw::DriverOptions o = {}) : d(std::move(o)) {
        d.engine().setWeb(&web);
        d.engine().settings[dw::scoresettings::kServerUrl] = kBase;
        d.engine().settings[dw::scoresettings::kSecretKey] = kSecret;
        d.engine().settings[dw::scoresettings::kStorePageUrl] = "https://shop.test/page";
    }
    dw::SettingsStore& store() { return d.store(); }
    dw::Engine& engine() { return d.engine(); }
    // Call this before the scene plays its first frame, since the opening picks up the score and
    // the name there.
    void handOff(int score, int hero, const std::string& name = "ana") {
        store().setInt("CurrentScore", score);
        store().setInt("CurrentScore2", hero);
        store().setString("nomeuser", name);
    }
    bool load(const std::string& scene = "rank") {
        auto a = d.handle({{"cmd", "load"}, {"scene", scene}});
        return a.value("ok", false);
    }
    // Loads and plays the first frame, in which the opening runs.
    bool open(const std::string& scene = "rank") {
        if (!load(scene)) return false;
        step();
        return true;
    }
    // A load error is recorded as a test failure with its text, and false lets the caller stop.
    bool loadText(const std::string& json) {
        std::string err;
        bool ok = engine().loadSceneFromText("rank", json, &err);
        if (!ok) ADD_FAILURE() << err;
        return ok;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) d.stepFrame(d.frameTime());
    }
    // Looks the board up anew each time, because loading a scene replaces it. Do not keep the
    // reference across a load.
    dw::game::HighScoresuGUI& hs() {
        auto* h = engine().scene()->findComponentOf<dw::game::HighScoresuGUI>();
        if (!h) throw std::runtime_error("no board in the scene");
        return *h;
    }
    dw::SceneObject* obj(const std::string& path) { return engine().scene()->findPath(path); }
    // Missing objects and missing texts give readable markers, so a failed comparison shows the
    // reason instead of crashing.
    std::string text(const std::string& path) {
        auto* o = obj(path);
        if (!o) return "<no object " + path + ">";
        if (auto* t = o->getComponent<dw::Text>()) return t->text;
        if (auto* t = o->getComponent<dw::Text3D>()) return t->text;
        return "<no text>";
    }
    std::string rowName(int r) { return text("Canvas/FrameContents/Row" + std::to_string(r) + "/NameBox/Label"); }
    std::string rowPlace(int r) { return text("Canvas/FrameContents/Row" + std::to_string(r) + "/PositionBox/Label"); }
    std::string rowScore(int r) { return text("Canvas/FrameContents/Row" + std::to_string(r) + "/ScoreBox/Label"); }
    bool rowActive(int r) {
        auto* o = obj("Canvas/FrameContents/Row" + std::to_string(r));
        // A row that does not exist reads as inactive.
        return o && o->activeSelf();
    }
    // Presses a 3D key with a touch that begins this frame.
    void touchKey(const std::string& key, int finger = 0) {
        auto* k = obj("Teclado/" + key);
        ASSERT_NE(k, nullptr) << key;
        // This only begins the touch. A frame must be stepped for the game to see it, and
        // releaseTouches must end it.
        engine().input().touchBegin(finger, screenPoint(k->position()));
    }
    // Projects a world point as the camera sees it; the point must lie in front of the camera. t
    // is the half height of the view at distance 1: with a field of view of 60 degrees it is about
    // 0.577, so a point 10 away and 5.77 up gives ny = 1, the edge at full screen height. The
    // width uses the same value times the aspect ratio.
    dw::Vec2 screenPoint(dw::Vec3 world) {
        dw::Camera* cam = dw::Camera::main(*engine().scene());
        const dw::Vec3 local = cam->object()->inverseTransformPoint(world);
        const float w = static_cast<float>(engine().screenWidth()), h = static_cast<float>(engine().screenHeight());
        const float t = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float nx = local.x / local.z / (t * w / h), ny = local.y / local.z / t;
        // Moves the range -1 to 1 onto 0 to the screen size, so 0, 0 is the middle of the screen.
        return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h};
    }
    void releaseTouches() {
        for (auto t : engine().input().touches()) engine().input().touchEnd(t.fingerId, t.position);
    }
    // Two frames: one in which the touch begins and one in which it has ended, so that the next
    // tap counts as a new press.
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
    // The hero runs from 1 to 7 and starts over, so p6 has 7 and p7 has 1. With the default top,
    // p0 has 10000 and p1 has 9999.
    for (int i = 0; i < n; ++i)
        s += "p" + std::to_string(i) + "\t" + std::to_string(top - i) + "\t" + std::to_string(i % 7 + 1) + "\n";
    return s;
}

}  // namespace hstest
