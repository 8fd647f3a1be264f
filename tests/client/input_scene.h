#pragma once
// A headless engine with the client's input between it and the player: the
// pointer over the widgets and the mapping of window events, on a window of
// the given size.
#include "client/input_map.h"
#include "client/ui_layout.h"
#include "tests/support/headless.h"

namespace dw::client {

struct InputScene : dwtest::Headless {
    UiPointer ui;
    InputMapper input{engine, ui};
    // The window and the engine's screen at w × h pixels.
    void window(int w, int h) {
        input.setWindowSize(w, h, w, h);
        engine.setScreenSize(w, h);
    }
};

}  // namespace dw::client
