#pragma once
// The real scene files played through the driver: the code path of
// duskward-driver and of the game (the autoplay controller plays when asked).
#include <nlohmann/json.hpp>

#include <string>

#include "apps/driver/driver.h"
#include "tests/support/headless.h"

namespace dwtest {

// The driver's options with the scenes only tests play read after the game's.
inline dw::DriverOptions testDriverOptions(dw::DriverOptions o = {}) {
    o.sceneDirs.push_back(DUSKWARD_TEST_SCENES_DIR);
    return o;
}

struct Played : Play {
    using json = nlohmann::json;

    dw::Driver d;
    explicit Played(dw::DriverOptions options = {}) : d(std::move(options)) {}

    dw::Engine& engine() { return d.engine(); }
    dw::SettingsStore& store() { return d.store(); }

    // A driver command that must succeed; its answer.
    json cmd(const json& command) {
        json a = d.handle(command);
        EXPECT_TRUE(a.value("ok", false)) << command.dump() << " -> " << a.dump();
        return a;
    }
    ::testing::AssertionResult load(const std::string& scene) {
        json a = d.handle({{"cmd", "load"}, {"scene", scene}});
        if (!a.value("ok", false)) return ::testing::AssertionFailure() << a.dump();
        return ::testing::AssertionSuccess();
    }
    // A scene written in the test (or changed from a file), run under `name`.
    ::testing::AssertionResult loadText(const std::string& name, const std::string& json) {
        std::string err;
        if (!engine().loadSceneFromText(name, json, &err)) return ::testing::AssertionFailure() << err;
        return ::testing::AssertionSuccess();
    }
    // Clicks the object's Button as the driver does; a failure when nothing was pressed.
    json press(const std::string& path) {
        json a = cmd({{"cmd", "press"}, {"path", path}});
        EXPECT_TRUE(a.value("pressed", false)) << path << " could not be pressed: " << a.dump();
        return a;
    }
    std::string sceneName() { return engine().scene() ? engine().scene()->name() : ""; }

protected:
    dw::Engine& playEngine() override { return d.engine(); }
    void stepOnce(float seconds) override { d.stepFrame(seconds); }
};

// For TEST_F.
struct PlayedTest : ::testing::Test, Played {};

}  // namespace dwtest
