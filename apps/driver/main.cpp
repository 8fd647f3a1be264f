// duskward-driver: plays the game headless. Reads one JSON command per line on
// stdin (or from --script FILE) and answers each with one JSON line on stdout.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/driver/driver.h"
#include "engine/ads.h"

namespace {

void usage() {
    std::puts(
        "usage: duskward-driver [options]\n"
        "  --scene NAME     load this scene first\n"
        "  --frames N       step N frames after loading, print the state and exit\n"
        "  --seed N         seed of the shared random generator (default 1)\n"
        "  --dt SECONDS     fixed frame time (default 1/60)\n"
        "  --store PATH     save file (default: an in-memory store that is not kept)\n"
        "  --content DIR    content folder (default: the built-in one)\n"
        "  --script FILE    read commands from FILE instead of stdin\n"
        "  --autoplay       let the autoplay controller play the hero\n"
        "  --log            echo the game's log to stderr\n"
        "  --help           this text\n"
        "Commands (one JSON object per line), e.g. {\"cmd\":\"step\",\"frames\":600}:\n"
        "  load scene | step frames [dt] [until_scene] | seed value | get key [type] |\n"
        "  set key value [type] | press path | call path method | key key [action] |\n"
        "  axis axis value [held] | touch x y [phase] [finger] | drag path mouse_x [frames] |\n"
        "  type path text [backspace] | object path | field path field [component] |\n"
        "  list [path] | find script | log | scenes | state | flush | quit");
}

bool printAnswer(const nlohmann::json& a) {
    std::cout << a.dump() << '\n' << std::flush;
    return a.value("ok", false);
}

}  // namespace

int main(int argc, char** argv) {
    dw::DriverOptions options;
    std::string scene, script;
    long long frames = -1;
    bool autoplay = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "duskward-driver: %s needs a value (see --help)\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") { usage(); return 0; }
            else if (a == "--scene") scene = value("--scene");
            else if (a == "--frames") frames = std::stoll(value("--frames"));
            else if (a == "--seed") options.seed = std::stoull(value("--seed"));
            else if (a == "--dt") options.frameTime = std::stof(value("--dt"));
            else if (a == "--store") options.storePath = value("--store");
            else if (a == "--content") options.contentDir = value("--content");
            else if (a == "--script") script = value("--script");
            else if (a == "--autoplay") autoplay = true;
            else if (a == "--log") options.echoLog = true;
            else {
                std::fprintf(stderr, "duskward-driver: unknown option '%s' (see --help)\n", a.c_str());
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "duskward-driver: bad value for %s\n", a.c_str());
            return 2;
        }
    }
    if (const char* env = std::getenv("DUSKWARD_STORE"); env && options.storePath.empty()) options.storePath = env;

    dw::Driver driver(options);
    // Adverts headless are log lines; readiness follows the "ads_ready" setting.
    dw::HeadlessAds ads(driver.engine());
    driver.engine().addService(&ads);
    bool ok = true;
    if (autoplay) {
        auto& extra = dw::Driver::extraCommands();
        if (extra.count("autoplay")) ok &= printAnswer(driver.handle({{"cmd", "autoplay"}, {"on", true}}));
        else std::fprintf(stderr, "duskward-driver: this build has no autoplay controller\n");
    }
    if (!scene.empty()) ok &= printAnswer(driver.handle({{"cmd", "load"}, {"scene", scene}}));
    if (frames >= 0) {
        if (ok) ok &= printAnswer(driver.handle({{"cmd", "step"}, {"frames", frames}}));
        printAnswer(driver.handle({{"cmd", "state"}}));
        for (auto& line : driver.engine().log().take()) std::fprintf(stderr, "%s\n", line.c_str());
        return ok ? 0 : 1;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (!script.empty()) {
        file.open(script);
        if (!file) {
            std::fprintf(stderr, "duskward-driver: cannot read %s\n", script.c_str());
            return 2;
        }
        in = &file;
    }
    std::string line;
    bool allOk = ok;
    while (!driver.quitRequested() && std::getline(*in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto cmd = nlohmann::json::parse(line, nullptr, false);
        nlohmann::json answer = cmd.is_discarded()
            ? nlohmann::json{{"ok", false}, {"error", "not a JSON object: " + line.substr(0, 80)}}
            : driver.handle(cmd);
        allOk &= printAnswer(answer);
    }
    return script.empty() || allOk ? 0 : 1;
}
