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
#include "tests/support/headless.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program run with pipes on its stdin, stdout and stderr.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    std::string outText, errText;

    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
        int pin[2], pout[2], perr[2];
        if (::pipe(pin) || ::pipe(pout) || ::pipe(perr)) return;
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            if (!env.count(kv.substr(0, kv.find('=')))) envText.push_back(kv);
        }
        for (auto& [k, v] : env)
            if (v != "<unset>") envText.push_back(k + "=" + v);
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        envp.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pin[0], 0);
            ::dup2(pout[1], 1);
            ::dup2(perr[1], 2);
            for (int fd : {pin[0], pin[1], pout[0], pout[1], perr[0], perr[1]}) ::close(fd);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(pin[0]);
        ::close(pout[1]);
        ::close(perr[1]);
        in = pin[1];
        out = pout[0];
        err = perr[0];
    }
    ~Child() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {in, out, err})
            if (fd >= 0) ::close(fd);
    }
    void write(const std::string& text) const { ASSERT_EQ(::write(in, text.data(), text.size()), (ssize_t)text.size()); }
    // Reads both outputs until `text` shows in `which` or the time is up.
    bool waitFor(const std::string& text, bool inStderr, double seconds = 60) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while ((inStderr ? errText : outText).find(text) == std::string::npos) {
            if (Clock::now() > until) return false;
            pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
            if (::poll(fds, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) (i == 0 ? outText : errText).append(buf, static_cast<size_t>(n));
                else if (n == 0 && (fds[i].revents & POLLHUP) && !(fds[1 - i].revents & POLLIN)) return false;
            }
        }
        return true;
    }
    // The exit status, -1 when it did not exit by itself in time.
    int waitExit(double seconds = 60) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < until) {
            waitFor("\x01never", false, 0.05);  // keeps the pipes drained
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
            }
        }
        return -1;
    }
};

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
