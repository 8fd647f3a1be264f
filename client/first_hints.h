#pragma once
// The first match's three hints (how to move, how to aim and fire, how to
// heal), each shown once, when it helps, as one of the engine's notices; the
// client keeps which were seen with the player's settings, so a later match
// shows none. Only presentation.
#include "engine/core/engine.h"

namespace dw::client {

class FirstHints {
public:
    enum : int { kMove = 1, kAim = 2, kHeal = 4, kAll = 7 };
    int seen = 0;           // the hints shown so far (bits above)
    bool touch = true;      // the texts speak of the touch controls, or of keys and mouse
    float showFor = 6.0f;   // seconds of real time each stays

    // Once a frame: shows the hint whose moment has come (the match has a
    // player: move; a few seconds later: aim and fire; the hero hurt: heal).
    // True when `seen` changed (the caller keeps it).
    bool update(Engine& engine);

private:
    const Scene* scene_ = nullptr;
    double matchStart_ = -1, shownUntil_ = 0;
    bool show(Engine& engine, int hint);
};

}  // namespace dw::client
