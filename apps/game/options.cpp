#include "apps/game/options.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/command_line.h"
#include "client/quality.h"

namespace dw::client {

namespace {

// Every flag, written once: the parser and the help both come from it.
CommandLine commandLine(ClientOptions& o) {
    CommandLine line("usage: duskward [options]");
    line.text("--scene", "NAME", "start in this scene (default: intro, else the first scene)", o.scene)
        .whole("--seed", "N", "seed of the shared random generator (default 1)", 0, UINT64_MAX,
               [&o](uint64_t n) { o.seed = n; })
        .text("--store", "PATH", "save file (default: the user's data folder, save.sqlite)", o.storePath)
        .text("--content", "DIR", "content folder (default: the built-in one)", o.contentDir)
        .flag("--touch", "on-screen touch controls, driven by the mouse", o.touch)
        .flag("--autoplay", "let the autoplay controller play the hero", o.autoplay)
        .text("--screenshot", "PATH", "write a PNG after --frames frames and exit", o.screenshot)
        .whole("--frames", "N", "frames to run at a fixed 1/60 s (with --screenshot, or headless)", 0, 100000000,
               [&o](uint64_t n) { o.frames = static_cast<long long>(n); })
        .texts("--press", "PATH", "click the widget at PATH (or key:NAME), one a frame from the second (repeatable)",
               o.presses)
        .number("--width", "W", "window width (default 1280)", o.width, 64, 16384)
        .number("--height", "H", "window height (default 720)", o.height, 64, 16384)
        .flag("--fullscreen", "start fullscreen (F11 or Alt+Enter toggles)", o.fullscreen)
        .number("--volume", "V", "master volume 0..1 (kept in the settings)", o.volume, 0, 1)
        .number("--music-volume", "V", "music volume 0..1 (kept in the settings)", o.musicVolume, 0, 1)
        .number("--fps", "N", "frame cap for this run (default: the frame_cap setting; 0 = none)", o.fpsCap, 0, 1000)
        .flag("--no-vsync", "do not wait for the display's refresh", o.vsync, false)
        .flag("--stats", "show frame statistics (F3 toggles)", o.stats)
        .text("--quality", "TIER", "auto, low, medium or high for this run (default: the quality setting)", o.quality)
        .number("--dpi", "D", "the display's density (dots an inch) in place of the one it reports", o.dpi, 1, 4000)
        .custom("--safe-area", "L,T,R,B", "keep the layout out of these edges (pixels), as a phone's notch",
                [&o](const std::string& v) -> std::string {
                    float e[4];
                    char tail = 0;
                    if (std::sscanf(v.c_str(), "%f,%f,%f,%f%c", &e[0], &e[1], &e[2], &e[3], &tail) != 4 ||
                        !std::all_of(e, e + 4, [](float x) { return x >= 0 && x <= 16384; }))
                        return "'" + v + "' is not L,T,R,B in pixels";
                    o.safeArea = {e[0], e[1], e[2], e[3]};
                    o.safeAreaGiven = true;
                    return "";
                });
    return line;
}

}  // namespace

std::string usageText() {
    ClientOptions unused;
    return commandLine(unused).help() +
           "Keys: WASD or arrows move, mouse drag turns, left button fires, right button zooms,\n"
           "1 2 3 weapons, H heal, Esc pause (Resume, Settings, Quit game), F11 fullscreen.\n"
           "Without a display it says so and plays headless with autoplay.\n"
           "SIGTERM or SIGINT saves, then ends the game.\n";
}

bool parseOptions(int argc, char** argv, ClientOptions& o, std::string& error) {
    CommandLine line = commandLine(o);
    if (!line.parse(argc, argv, error)) return false;
    o.help = line.helpAsked();
    if (!o.screenshot.empty() && o.frames < 0) o.frames = 60;
    if (o.screenshot.empty() && o.frames == 0) {
        error = "--frames must be at least 1";
        return false;
    }
    if (QualityChoice q; !o.quality.empty() && !parseQualityChoice(o.quality, q)) {
        error = "--quality must be auto, low, medium or high";
        return false;
    }
    return true;
}

std::string startScene(const Engine& engine) {
    auto names = engine.sceneNames();
    if (std::find(names.begin(), names.end(), "intro") != names.end()) return "intro";
    return names.empty() ? std::string() : names.front();
}

}  // namespace dw::client
