#pragma once
// The headless driver: plays scenes without a window for tests, automation and
// benchmarks. One JSON command in, one JSON answer out, for every line.
//
// The commands are one table (commands()): each has its arguments and a line of
// help, and --help and {"cmd":"help"} are made from it. A file adds its own with
// DW_DRIVER_COMMAND(name, args, help, handler).
#include <cfloat>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "apps/host/host.h"

namespace dw {

using DriverOptions = HostOptions;

struct DriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The largest count a command takes (frames, backspaces): an answer always comes.
inline constexpr long long kMaxDriverCount = 100000000;

// A command's arguments, each read with its check: a missing or bad one throws
// DriverError naming it and what it must be.
class DriverArgs {
public:
    explicit DriverArgs(const nlohmann::json& cmd) : cmd_(cmd) {}
    const nlohmann::json& command() const { return cmd_; }
    bool has(const char* key) const { return cmd_.contains(key); }

    std::string text(const char* key) const;
    std::string text(const char* key, const std::string& fallback) const;
    bool flag(const char* key, bool fallback) const;
    // A whole number from lo to hi.
    long long whole(const char* key, long long fallback, long long lo, long long hi) const;
    long long count(const char* key, long long fallback) const { return whole(key, fallback, 0, kMaxDriverCount); }
    // A seed: a whole number from 0 to 2^64 − 1.
    uint64_t seed(const char* key) const;
    // A finite number from lo to hi (by default: any a float holds).
    double number(const char* key, double lo = -FLT_MAX, double hi = FLT_MAX) const;
    double number(const char* key, double fallback, double lo, double hi) const;

private:
    const nlohmann::json& cmd_;
};

class Driver {
public:
    using json = nlohmann::json;
    // Answers with the fields of its reply ("ok" is added), or throws DriverError.
    using Handler = std::function<json(Driver&, const DriverArgs&)>;
    struct Command {
        std::string args;  // e.g. "frames [dt] [until_scene]"
        std::string help;  // one line
        Handler run;
    };

    explicit Driver(DriverOptions options = {});

    // One line in, one answer line out, valid UTF-8 whatever the line held
    // (never throws). A blank line or a '#' comment answers {"ok":true}.
    std::string handleLine(const std::string& line);
    json handleText(const std::string& line);
    json handle(const json& command);
    // An answer as one line of JSON; bytes that are not UTF-8 become U+FFFD.
    static std::string dump(const json& answer);

    Host& host() { return host_; }
    Engine& engine() { return host_.engine(); }
    SettingsStore& store() { return host_.store(); }
    float frameTime() const { return host_.frameTime(); }
    // Steps one frame through the host; throws DriverError once a stop signal
    // came, which ends any command that steps.
    void stepFrame(float dt);
    bool quitRequested() const { return quit_; }
    // Why the save cannot be used (another copy holds it...), empty when it can.
    // Every command but state, log, help and quit answers it as an error meanwhile.
    std::string saveProblem();
    void requestQuit() { quit_ = true; }
    // A report line of a command that runs long (a wave as it comes): JSON on
    // stdout, or words when `readable` (the --readable flag).
    void report(const json& line) const;
    bool readable = false;

    // Every command, by name.
    static std::map<std::string, Command>& commands();
    // The commands' part of --help: one line each.
    static std::string commandHelp();

private:
    Host host_;
    bool quit_ = false;
};

// Resolves an object by its path in the running scene, or throws DriverError.
SceneObject& driverObject(Driver& d, const DriverArgs& args, const char* key = "path");
// The running scene, or throws DriverError.
Scene& driverScene(Driver& d);

}  // namespace dw

#define DW_DRIVER_COMMAND(NAME, ARGS, HELP, ...)              \
    static const bool DW_CAT(dw_driver_cmd_, __COUNTER__) =   \
        (::dw::Driver::commands()[NAME] = ::dw::Driver::Command{ARGS, HELP, __VA_ARGS__}, true)
