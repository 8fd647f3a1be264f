#pragma once
// Screens that the app draws over the game rather than the scene (the window's
// settings screen), for a scene's button to open. Handed in by the app
// (EngineServices::screens); headless there is none, and opening does nothing.
#include "engine/core/engine.h"

namespace dw {

class AppScreens {
public:
    virtual ~AppScreens() = default;
    virtual void openSettings() = 0;
    static AppScreens* of(Engine& engine) { return engine.appScreens(); }
};

}  // namespace dw
