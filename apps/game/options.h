#pragma once
// The desktop game's command line and its start scene.
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui_layout.h"
#include "engine/core/engine.h"

namespace dw::client {

struct ClientOptions {
    std::string scene;        // empty: the start scene
    uint64_t seed = 1;
    std::string storePath;    // empty: the default save file
    std::string contentDir;   // empty: the built-in content folder
    bool touch = false;
    bool autoplay = false;
    std::string screenshot;   // PNG to write after `frames` frames
    long long frames = -1;    // frames to run (screenshot, headless), -1 = until quit
    int width = 1280, height = 720;
    bool fullscreen = false;
    float volume = -1;        // 0..1; −1 = the saved setting
    float musicVolume = -1;
    bool stats = false;
    int fpsCap = -1;          // frames a second at most; 0 = none, −1 = the player's setting
    bool vsync = true;
    bool help = false;
    float dpi = 0;            // the display's density in dots an inch; 0 = as the display says
    std::string quality;      // auto, low, medium or high for this run; empty = the player's setting
    bool safeAreaGiven = false;
    SafeArea safeArea;        // insets in window pixels, as a phone's notch and gesture bar take
    // Presses made, one a frame from the second frame on, as a player would: a
    // click at the middle of the widget at that path, or "key:NAME" (a key by
    // its engine name). For screenshots of screens that take a press to reach.
    std::vector<std::string> presses;
};

std::string usageText();
// False with a message naming the flag when the command line is wrong.
bool parseOptions(int argc, char** argv, ClientOptions& out, std::string& error);
// "intro" when that scene exists, else the first scene there is ("" when none).
std::string startScene(const Engine& engine);

}  // namespace dw::client
