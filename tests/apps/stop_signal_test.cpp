// SIGTERM and SIGINT end the apps cleanly: what was changed but not yet saved
// is in the save file afterwards, and the process exits (128 + the signal)
// instead of being killed by it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/data/store.h"
#include "tests/support/child_process.h"
#include "tests/support/headless.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dwtest::Child;

// A driver told to stop: by a signal in a long step or while it waits for a
// line, or by its reader going away.
struct Stop {
    const char* what;
    std::string lines;
    int signal;         // 0: none, stdout is closed instead
    int exitStatus;
    const char* answer; // in what the driver wrote, "" for nothing asked
    dw::SettingsStore::Value saved;  // of the key "unsaved"
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.what; }

class DriverStops : public ::testing::TestWithParam<Stop> {};

TEST_P(DriverStops, SavesWhatWasUnsavedAndExits) {
    const Stop& s = GetParam();
    dwtest::TempDir save("dw-stop");
    const std::string file = save.file("driver.db");
    Child c({DUSKWARD_DRIVER_BIN, "--store", file}, {});
    if (!s.signal) {
        ::close(c.out);
        c.out = -1;
    }
    c.write(s.lines);
    if (s.signal) {
        ASSERT_TRUE(c.waitFor("\n", false)) << c.errText;
        if (*s.answer) ::usleep(300 * 1000);  // well into the long step
        ::kill(c.pid, s.signal);
    }
    EXPECT_EQ(c.waitExit(), s.exitStatus) << (s.signal ? "" : "not killed by SIGPIPE: ") << c.errText;
    if (*s.answer) {
        EXPECT_NE(c.outText.find(s.answer), std::string::npos) << "the step in progress answers: " << c.outText;
    }
    dw::SettingsStore disk(file);
    ASSERT_NE(disk.find("unsaved"), nullptr);
    EXPECT_EQ(*disk.find("unsaved"), s.saved);
}

const std::string kSetThenStep =
    "{\"cmd\":\"set\",\"key\":\"unsaved\",\"value\":42}\n{\"cmd\":\"step\",\"frames\":100000000}\n";

INSTANTIATE_TEST_SUITE_P(
    Ways, DriverStops,
    ::testing::Values(
        Stop{"SIGTERM in a long step", kSetThenStep, SIGTERM, 128 + SIGTERM, "stopped by SIG", int32_t{42}},
        Stop{"SIGINT in a long step", kSetThenStep, SIGINT, 128 + SIGINT, "stopped by SIG", int32_t{42}},
        Stop{"SIGTERM while it waits for a line",
             "{\"cmd\":\"set\",\"key\":\"unsaved\",\"type\":\"string\",\"value\":\"ana\"}\n", SIGTERM,
             128 + SIGTERM, "", std::string("ana")},
        Stop{"its reader gone", "{\"cmd\":\"set\",\"key\":\"unsaved\",\"value\":7}\n{\"cmd\":\"state\"}\n", 0, 1, "",
             int32_t{7}}),
    [](const auto& info) { return dwtest::caseName(info.param.what); });

#ifdef DUSKWARD_GAME_BIN
// The game without a display plays headless; with one (offscreen here) in a
// window. Either way a stop signal saves what the start changed: the first-run
// hero headless, the menu's first-run flag in a window (and the volume from the
// command line goes to the settings file).
TEST(StopSignal, TheGameSavesAndExitsHeadlessAndInAWindow) {
    dwtest::TempDir save("dw-stop");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* ready;  // on stderr, once the game runs
    };
    const Case cases[] = {
        {"headless", {"--frames", "100000000"},
         {{"DISPLAY", "<unset>"}, {"WAYLAND_DISPLAY", "<unset>"}, {"SDL_VIDEODRIVER", "<unset>"}},
         "playing headless"},
        {"window", {"--scene", "menu", "--volume", "0.25"},
         {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
          // Mesa's software GL leaks a little when SDL unloads it.
          {"ASAN_OPTIONS", "detect_leaks=0"}},
         "rendering offscreen"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string file = save.file(std::string(k.what) + ".db");
        std::vector<std::string> argv{DUSKWARD_GAME_BIN, "--store", file};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        auto env = k.env;
        env["DUSKWARD_CONFIG_DIR"] = save.path().string();
        Child c(argv, env);
        ASSERT_TRUE(c.waitFor(k.ready, true)) << c.errText;
        ::kill(c.pid, SIGTERM);
        EXPECT_EQ(c.waitExit(), 128 + SIGTERM) << c.errText;
        dw::SettingsStore disk(file);
        if (std::string(k.what) == "headless") {
            EXPECT_EQ(disk.getInt("hero"), 1);
        } else {
            EXPECT_EQ(disk.getInt("tutorial"), 1);
            std::ifstream in(save / "settings.json");
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_NE(text.find("\"master_volume\": \"0.25\""), std::string::npos) << text;
        }
    }
}
#endif

}  // namespace
