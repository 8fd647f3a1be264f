#include "client/options.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace dw::client {

std::string usageText() {
    return "usage: duskward [options]\n"
           "  --scene NAME         start in this scene (default: intro, else the first scene)\n"
           "  --seed N             seed of the shared random generator (default 1)\n"
           "  --store PATH         save file (default: the user's data folder, save.sqlite)\n"
           "  --content DIR        content folder (default: the built-in one)\n"
           "  --touch              on-screen touch controls, driven by the mouse\n"
           "  --autoplay           let the autoplay controller play the hero\n"
           "  --screenshot PATH    write a PNG after --frames frames and exit\n"
           "  --frames N           frames to run at a fixed 1/60 s (with --screenshot, or headless)\n"
           "  --press PATH         click the widget at PATH (or key:NAME), one a frame from the second (repeatable)\n"
           "  --width W --height H window size (default 1280 x 720)\n"
           "  --fullscreen         start fullscreen (F11 or Alt+Enter toggles)\n"
           "  --volume V           master volume 0..1 (kept in the settings)\n"
           "  --music-volume V     music volume 0..1 (kept in the settings)\n"
           "  --fps N              frame cap for this run (default: the frame_cap setting; 0 = none)\n"
           "  --no-vsync           do not wait for the display's refresh\n"
           "  --stats              show frame statistics (F3 toggles)\n"
           "  --dpi D              the display's density (dots an inch) in place of the one it reports\n"
           "  --safe-area L,T,R,B  keep the layout out of these edges (pixels), as a phone's notch\n"
           "  --help               this text\n"
           "Keys: WASD or arrows move, mouse drag turns, left button fires, right button zooms,\n"
           "1 2 3 weapons, H heal, Esc pause (Resume, Settings, Quit game), F11 fullscreen.\n"
           "Without a display it says so and plays headless with autoplay.\n"
           "SIGTERM or SIGINT saves, then ends the game.\n";
}

bool parseOptions(int argc, char** argv, ClientOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        auto number = [&](double lo, double hi) -> double {
            std::string v = value();
            size_t used = 0;
            double d = 0;
            try { d = std::stod(v, &used); } catch (const std::exception&) { used = 0; }
            if (used != v.size() || !(d >= lo && d <= hi)) {  // NaN is no number here
                std::ostringstream m;
                m << a << ": '" << v << "' is not a number from " << lo << " to " << hi;
                throw std::invalid_argument(m.str());
            }
            return d;
        };
        try {
            if (a == "--help" || a == "-h") o.help = true;
            else if (a == "--scene") o.scene = value();
            else if (a == "--seed") o.seed = static_cast<uint64_t>(number(0, 1.8e19));
            else if (a == "--store") o.storePath = value();
            else if (a == "--content") o.contentDir = value();
            else if (a == "--touch") o.touch = true;
            else if (a == "--autoplay") o.autoplay = true;
            else if (a == "--screenshot") o.screenshot = value();
            else if (a == "--frames") o.frames = static_cast<long long>(number(0, 1e8));
            else if (a == "--width") o.width = static_cast<int>(number(64, 16384));
            else if (a == "--height") o.height = static_cast<int>(number(64, 16384));
            else if (a == "--fullscreen") o.fullscreen = true;
            else if (a == "--volume") o.volume = static_cast<float>(number(0, 1));
            else if (a == "--music-volume") o.musicVolume = static_cast<float>(number(0, 1));
            else if (a == "--fps") o.fpsCap = static_cast<int>(number(0, 1000));
            else if (a == "--no-vsync") o.vsync = false;
            else if (a == "--stats") o.stats = true;
            else if (a == "--press") o.presses.push_back(value());
            else if (a == "--dpi") o.dpi = static_cast<float>(number(1, 4000));
            else if (a == "--safe-area") {
                const std::string v = value();
                float e[4];
                char tail = 0;
                if (std::sscanf(v.c_str(), "%f,%f,%f,%f%c", &e[0], &e[1], &e[2], &e[3], &tail) != 4 ||
                    !std::all_of(e, e + 4, [](float x) { return x >= 0 && x <= 16384; }))
                    throw std::invalid_argument("--safe-area: '" + v + "' is not L,T,R,B in pixels");
                o.safeArea = {e[0], e[1], e[2], e[3]};
                o.safeAreaGiven = true;
            }
            else throw std::invalid_argument("unknown option '" + a + "'");
        } catch (const std::invalid_argument& e) {
            error = e.what();
            return false;
        }
    }
    if (!o.screenshot.empty() && o.frames < 0) o.frames = 60;
    if (o.screenshot.empty() && o.frames == 0) {
        error = "--frames must be at least 1";
        return false;
    }
    return true;
}

std::string startScene(const Engine& engine) {
    auto names = engine.sceneNames();
    if (std::find(names.begin(), names.end(), "intro") != names.end()) return "intro";
    // The client's own test scene is no place to start a game.
    for (auto& n : names)
        if (n.rfind("client_test", 0) != 0) return n;
    // Reached when there are no scenes, or when every name begins with "client_test".
    return std::string();
}

}  // namespace dw::client
