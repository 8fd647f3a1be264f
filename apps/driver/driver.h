#pragma once
// The headless driver: plays scenes without a window for tests, automation and
// benchmarks. One JSON command in, one JSON answer out.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/engine.h"

namespace dw {

struct DriverOptions {
    std::string storePath;      // empty: an in-memory store
    std::string contentDir;     // empty: the built-in content folder
    uint64_t seed = 1;
    float frameTime = 1.0f / 60.0f;
    bool echoLog = false;
};

class Driver {
public:
    using json = nlohmann::json;
    // A command handler answers with the fields of its reply ("ok" is added) or
    // throws DriverError for an error answer.
    using Handler = std::function<json(Driver&, const json&)>;

    explicit Driver(DriverOptions options = {});
    ~Driver();

    // One command line in, one answer line out (never throws).
    std::string handleLine(const std::string& line);
    json handle(const json& command);

    Engine& engine() { return *engine_; }
    SettingsStore& store() { return *store_; }
    float frameTime() const { return options_.frameTime; }
    // Steps one frame, running the per-frame hooks (autoplay controllers...).
    void stepFrame(float dt);
    bool quitRequested() const { return quit_; }

    // Extra commands registered by other parts of the game (see DW_DRIVER_COMMAND).
    static std::map<std::string, Handler>& extraCommands();
    // Code run before every stepped frame while registered, by name.
    std::map<std::string, std::function<void(Driver&)>> frameHooks;

private:
    DriverOptions options_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Engine> engine_;
    bool quit_ = false;
};

struct DriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Resolves an object by its path in the running scene, or throws DriverError.
SceneObject& driverObject(Driver& d, const nlohmann::json& cmd, const char* key = "path");

}  // namespace dw

#define DW_DRIVER_COMMAND(NAME, FN)                                             \
    static const bool DW_CAT(dw_driver_cmd_, __COUNTER__) =                     \
        (::dw::Driver::extraCommands()[NAME] = (FN), true)
