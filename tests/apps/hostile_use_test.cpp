// What a hostile user or a careless operator did to the game, each case once:
// a save made writable again, every ending signal, a closed pipe, deep input,
// counters and angles at their limits, files that are not files, and second
// copies of the game by other names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "apps/driver/driver.h"
#include "engine/core/engine.h"
#include "engine/services/services.h"
#include "engine/core/scene.h"
#include "engine/data/store.h"
#include "apps/host/configuration.h"
#include "kit/character.h"
#include "tests/support/child_process.h"
#include "tests/support/save_peek.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using dw::SaveState;
using dw::SettingsStore;
using dwtest::Child;
using dwtest::TempDir;

// Runs `body` in a child process (for users, mounts and limits the test process
// must not keep); returns what it reported, empty when every check held.
std::string inChild(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        const std::string report = body();
        if (!report.empty() && ::write(out[1], report.data(), report.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child status " + std::to_string(status) + ")";
    return report;
}

std::string checked(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A save with stars in it, closed.
void starSave(const fs::path& file, int stars) {
    SettingsStore s(file);
    s.setInt("star", stars);
}

// The store comes back once the cause is gone: the same flush that failed then
// works, and the player was told the true cause.
std::string comesBack(const fs::path& file, const char* cause, const std::function<void()>& undo) {
    std::string k;
    SettingsStore s(file, {.startWaitMs = 50, .retryWaitMs = 50});
    k += checked(s.status().state == SaveState::NotSaving, "not saving at start");
    k += checked(s.status().reason.find(cause) != std::string::npos, "reason '" + s.status().reason + "'");
    k += checked(s.getInt("star") == 7, "the saved stars shown");
    s.setInt("star", 8);
    k += checked(!s.flush(), "a flush on the read-only save fails");
    undo();
    k += checked(s.flush(), "the flush once it is writable (" + s.status().reason + ")");
    k += checked(s.status().state == SaveState::Saving, "saving again");
    return k;
}

// Plays the hero's wave scene in a driver of the test's own.
struct WaveScene {
    dw::Driver d;
    static dw::DriverOptions on(const std::string& store) {
        dw::DriverOptions o;
        o.storePath = store;
        return o;
    }
    explicit WaveScene(const std::string& store = "") : d(on(store)) {
        cmd({{"cmd", "set"}, {"key", "hero"}, {"value", 1}});
        EXPECT_TRUE(cmd({{"cmd", "load"}, {"scene", "wave1"}}).value("ok", false));
    }
    json cmd(const json& c) { return d.handle(c); }
    dw::kit::Character* hero() {
        dw::SceneObject* o = d.engine().scene() ? d.engine().scene()->findWithTag("Player") : nullptr;
        return o ? o->getComponent<dw::kit::Character>() : nullptr;
    }
    bool heroFinite() {
        dw::kit::Character* h = hero();
        if (!h) return false;
        const dw::Vec3 p = h->object()->position();
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(h->yaw());
    }
};

struct Outcome {
    const char* name;
    std::function<void()> run;
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

class Outcomes : public ::testing::TestWithParam<Outcome> {};

TEST_P(Outcomes, AreHandled) { GetParam().run(); }

const Outcome kOutcomes[] = {
    {"a save made writable again is written again",
     [] {
         TempDir dir;
         // A file its user may not write (root writes anything: play a plain user).
         const fs::path file = dir / "ro.db";
         starSave(file, 7);
         EXPECT_EQ(inChild([&] {
                       if (geteuid() == 0) {
                           for (const fs::path& p : {dir.path(), file, fs::path(file.string() + ".lock")})
                               (void)!chown(p.c_str(), 65534, 65534);
                           if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return std::string("no user");
                       }
                       ::chmod(file.c_str(), 0444);
                       return comesBack(file, "read-only", [&] { ::chmod(file.c_str(), 0644); });
                   }),
                   "");
         EXPECT_EQ(dwtest::peekInt(file, "star"), 8);

         // A disk remounted read-only under a clean save, then read-write again.
         const fs::path mounted = dir / "disk";
         fs::create_directories(mounted);
         const fs::path onDisk = mounted / "save.db";
         starSave(onDisk, 7);
         const std::string report = inChild([&] {
             if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount(mounted.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return std::string("skip");
             if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                 return std::string("skip");
             std::string k = comesBack(onDisk, "read-only disk", [&] {
                 ::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr);
             });
             return k;
         });
         if (report != "skip") {
             EXPECT_EQ(report, "");
             EXPECT_EQ(dwtest::peekInt(onDisk, "star"), 8);
         }
     }},
    {"SIGHUP and SIGQUIT save first",
     [] {
         for (int sig : {SIGHUP, SIGQUIT}) {
             SCOPED_TRACE(sig);
             TempDir dir;
             const std::string file = dir.file("d.db");
             Child c({DUSKWARD_DRIVER_BIN, "--store", file}, {});
             c.write("{\"cmd\":\"set\",\"key\":\"unsaved\",\"value\":42}\n{\"cmd\":\"step\",\"frames\":100000000}\n");
             ASSERT_TRUE(c.waitFor("\n", false)) << c.errText;
             ::kill(c.pid, sig);
             EXPECT_EQ(c.waitExit(), 128 + sig) << c.errText;
             EXPECT_EQ(dwtest::peekInt(file, "unsaved"), 42);
         }
     }},
#ifdef DUSKWARD_GAME_BIN
    {"the game outlives a closed pipe",
     [] {
         const std::map<std::string, std::string> headless{
             {"DISPLAY", "<unset>"}, {"WAYLAND_DISPLAY", "<unset>"}, {"SDL_VIDEODRIVER", "<unset>"}};
         TempDir dir;
         // Its log closed, a stop signal still saves and exits as asked.
         {
             Child c({DUSKWARD_GAME_BIN, "--store", dir.file("a.db"), "--frames", "100000000"}, headless);
             ASSERT_TRUE(c.waitFor("playing headless", true)) << c.errText;
             ::close(c.err);
             c.err = -1;
             ::kill(c.pid, SIGTERM);
             EXPECT_EQ(c.waitExit(), 128 + SIGTERM);
         }
         EXPECT_EQ(dwtest::peekInt(dir / "a.db", "hero"), 1);
         // Its reader gone, the match ends saved instead of the game being killed.
         {
             Child c({DUSKWARD_GAME_BIN, "--store", dir.file("b.db"), "--scene", "wave1", "--frames",
                      "100000000"},
                     headless);
             ASSERT_TRUE(c.waitFor("Playing", false)) << c.errText;
             ::close(c.out);
             c.out = -1;
             EXPECT_EQ(c.waitExit(), 1) << c.errText;
             EXPECT_NE(c.errText.find("the output is closed"), std::string::npos) << c.errText;
         }
         EXPECT_GE(dwtest::peekInt(dir / "b.db", "onda"), 1);
     }},
#endif
    {"deeply nested input is handled without recursion",
     [] {
         const int depth = 200000;
         Child c({DUSKWARD_DRIVER_BIN, "--readable"}, {});
         c.write("{\"cmd\":\"nothing\",\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}\n");
         ::close(c.in);
         c.in = -1;
         EXPECT_EQ(c.waitExit(), 0) << c.errText;
         EXPECT_NE(c.outText.find("error: unknown command 'nothing'"), std::string::npos) << c.outText;

         // A settings file nested as deep is left alone when settings are saved into it.
         TempDir dir;
         const fs::path file = dir / "settings.json";
         writeFile(file, "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}");
         dw::Configuration config = dw::Configuration::load(file, [](const char*) -> const char* { return nullptr; });
         std::string error;
         EXPECT_FALSE(config.save({"master_volume"}, &error));
         EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
     }},
    {"counters stop at their limits, on disk too",
     [] {
         TempDir dir;
         const std::string file = dir.file("c.db");
         {
             WaveScene w(file);
             for (const char* key : {"star", "xp", "score"}) w.cmd({{"cmd", "set"}, {"key", key}, {"value", INT_MAX}});
             // Long enough for a wave to be cleared (stars) and enemies to die (xp, score).
             const json a = w.cmd({{"cmd", "wavematch"}, {"max_seconds", 240}, {"print", false}});
             ASSERT_TRUE(a.value("ok", false)) << a.dump().substr(0, 400);
             ASSERT_TRUE(w.d.host().save());
         }
         for (const char* key : {"star", "xp"}) EXPECT_EQ(dwtest::peekInt(file, key), INT_MAX) << key;
         EXPECT_GT(dwtest::peekInt(file, "highscore"), 0);
     }},
    {"the hero stays finite whatever the driver sends",
     [] {
         // Each numeric field of the input commands at its extremes, then a calm frame.
         const double extremes[] = {FLT_MAX, -FLT_MAX, 1e38, -1e38, 1e36, 1e-45, -1e-45, 0.0};
         WaveScene w;
         ASSERT_NE(w.hero(), nullptr);
         // Counters at the ends of their range: kills, cleared waves and spawns push them on.
         for (const char* key : {"star", "xp", "score"}) w.cmd({{"cmd", "set"}, {"key", key}, {"value", INT_MAX}});
         for (const char* key : {"zombies", "totalalive"}) w.cmd({{"cmd", "set"}, {"key", key}, {"value", INT_MIN}});
         w.cmd({{"cmd", "step"}, {"frames", 1900}});  // the first wave is out
         for (double v : extremes) {
             SCOPED_TRACE(v);
             for (const char* axis : {"Mouse X", "Horizontal", "Vertical"})
                 EXPECT_TRUE(w.cmd({{"cmd", "axis"}, {"axis", axis}, {"value", v}, {"held", true}}).value("ok", false));
             w.cmd({{"cmd", "touch"}, {"x", v}, {"y", v}, {"phase", "began"}});
             w.cmd({{"cmd", "touch"}, {"x", -v}, {"y", v}, {"phase", "ended"}});
             w.cmd({{"cmd", "drag"}, {"path", "Heroes/Hero1"}, {"mouse_x", v}, {"frames", 2}});
             EXPECT_TRUE(w.cmd({{"cmd", "step"}, {"frames", 30}}).value("ok", false));
             EXPECT_TRUE(w.cmd({{"cmd", "step"}, {"frames", 2}, {"dt", v > 0 && v < 1 ? v : 1.0 / 60}}).value("ok", false));
             for (const char* axis : {"Mouse X", "Horizontal", "Vertical"})
                 w.cmd({{"cmd", "axis"}, {"axis", axis}, {"value", 0}, {"held", true}});
             w.cmd({{"cmd", "step"}, {"frames", 10}});
             EXPECT_TRUE(w.heroFinite());
             for (const char* key : {"star", "xp", "score"}) EXPECT_EQ(w.d.store().getInt(key), INT_MAX) << key;
         }
     }},
    {"a scene that is not a file is refused with its name",
     [] {
         TempDir dir;
         const fs::path content = dir / "content";
         fs::create_directories(content / "scenes" / "folder.json");
         ASSERT_EQ(::mkfifo((content / "scenes" / "pipe.json").c_str(), 0644), 0);
         fs::create_symlink("/dev/zero", content / "scenes" / "zero.json");
         dw::DriverOptions options;
        options.contentDir = content.string();
        dw::Driver d(options);
         const struct {
             const char* scene;
             const char* why;
         } scenes[] = {{"folder", "a directory"}, {"pipe", "a pipe"}, {"zero", "a device"}};
         for (const auto& s : scenes) {
             const json a = d.handle({{"cmd", "load"}, {"scene", s.scene}});
             EXPECT_FALSE(a.value("ok", true));
             const std::string error = a.value("error", "");
             EXPECT_NE(error.find(std::string(s.scene) + ".json"), std::string::npos) << error;
             EXPECT_NE(error.find(s.why), std::string::npos) << error;
         }
     }},
    {"a settings file that is not a file is refused with its name",
     [] {
         TempDir dir;
         // And one far too large (sparse: no disk used).
         fs::create_directories(dir / "settings-folder");
         ASSERT_EQ(::mkfifo((dir / "settings-pipe").c_str(), 0644), 0);
         { std::ofstream(dir / "settings-huge"); }
         fs::resize_file(dir / "settings-huge", 1ull << 30);
         for (const fs::path& f : {dir / "settings-folder", dir / "settings-pipe", fs::path("/dev/zero"),
                                   dir / "settings-huge"}) {
             SCOPED_TRACE(f.string());
             const dw::Configuration c = dw::Configuration::load(f, [](const char*) -> const char* { return nullptr; });
             EXPECT_FALSE(c.fileRead());
             ASSERT_EQ(c.warnings().size(), 1u);
             EXPECT_NE(c.warnings()[0].find(f.string()), std::string::npos) << c.warnings()[0];
         }
     }},
    {"a second copy by another name waits for the first",
     [] {
         struct Way {
             const char* name;
             std::function<fs::path(const fs::path& save)> other;
         };
         const Way ways[] = {
             {"a hard link",
              [](const fs::path& save) {
                  fs::create_hard_link(save, save.string() + "-link");
                  return fs::path(save.string() + "-link");
              }},
             {"a symbolic link",
              [](const fs::path& save) {
                  fs::create_symlink(save, save.string() + "-sym");
                  return fs::path(save.string() + "-sym");
              }},
             {"the lock file deleted",
              [](const fs::path& save) {
                  fs::remove(save.string() + ".lock");
                  return save;
              }},
         };
         for (const Way& w : ways) {
             SCOPED_TRACE(w.name);
             TempDir dir;
             const fs::path file = dir / "save.db";
             SettingsStore first(file);
             first.setInt("star", 100);
             ASSERT_TRUE(first.flush());
             // The second copy is another program, as it would be.
             Child second({DUSKWARD_DRIVER_BIN, "--store", w.other(file).string()}, {});
             second.write("{\"cmd\":\"set\",\"key\":\"star\",\"value\":1}\n{\"cmd\":\"flush\"}\n");
             ::close(second.in);
             second.in = -1;
             EXPECT_EQ(second.waitExit(), 1);
             EXPECT_NE(second.errText.find("another copy of the game is using it"), std::string::npos) << second.errText;
             first.setInt("star", 101);
             ASSERT_TRUE(first.flush());
             EXPECT_EQ(dwtest::peekInt(file, "star"), 101);
         }
     }},
};

// The smaller ones: each said as it is instead of passing in silence or wrongly.
const Outcome kMinor[] = {
    {"an empty save is said to be empty",
     [] {
         TempDir dir;
         writeFile(dir / "empty.db", "");
         dw::Log log;
         SettingsStore s(dir / "empty.db");
         s.setLog(&log);
         const auto lines = log.take();
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_NE(lines[0].find("empty (0 bytes)"), std::string::npos) << lines[0];
         EXPECT_EQ(s.status().state, SaveState::Saving);
     }},
    {"a save path too long for the database is said to be",
     [] {
         TempDir dir;
         const fs::path file = dir / std::string(250, 'a') / std::string(250, 'b') / "save.db";
         SettingsStore s(file);
         EXPECT_EQ(s.status().state, SaveState::NotSaving);
         EXPECT_NE(s.status().reason.find("too long"), std::string::npos) << s.status().reason;
     }},
    {"a missing CA file is warned about when the settings load",
     [] {
         TempDir dir;
         const std::string ca = dir.file("no-such-ca.pem");
         const dw::Configuration c = dw::Configuration::load(dir / "none.json", [&](const char* name) -> const char* {
             return std::string(name) == "DUSKWARD_SCORE_CA_CERT" ? ca.c_str() : nullptr;
         });
         ASSERT_EQ(c.warnings().size(), 1u);
         EXPECT_NE(c.warnings()[0].find(ca), std::string::npos) << c.warnings()[0];
         EXPECT_NE(c.warnings()[0].find("does not exist"), std::string::npos) << c.warnings()[0];
     }},
    {"an error answer does not echo a huge command whole",
     [] {
         dw::Driver d;
         const json a = d.handle({{"cmd", std::string(1 << 20, 'x')}});
         EXPECT_FALSE(a.value("ok", true));
         EXPECT_LT(a.value("error", "").size(), 1000u);
     }},
    {"a negative seed is refused",
     [] {
         Child c({DUSKWARD_DRIVER_BIN, "--seed", "-1", "--frames", "0"}, {});
         EXPECT_EQ(c.waitExit(), 2);
         EXPECT_NE(c.errText.find("--seed: '-1' is not a whole number"), std::string::npos) << c.errText;
     }},
};

INSTANTIATE_TEST_SUITE_P(Hostile, Outcomes, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

INSTANTIATE_TEST_SUITE_P(Minor, Outcomes, ::testing::ValuesIn(kMinor),
                         [](const auto& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

}  // namespace
