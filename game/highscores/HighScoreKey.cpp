#include "game/highscores/HighScoreKey.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace dw::game {

void HighScoreKey::awake() {
    StartPos = object()->localPosition();
    uptime = static_cast<float>(engine().time());
    hit = false;
}

void HighScoreKey::update() {
    if (hit && engine().time() > uptime) object()->setLocalPosition(StartPos);
}

void HighScoreKey::HitKey() {
    // Measured from the rest position, so a second hit restarts the 0.1 s without sinking the key
    // further.
    object()->setLocalPosition(StartPos - Vec3{0.0f, 0.015f, 0.0f});
    uptime = static_cast<float>(engine().time()) + 0.1f;
    hit = true;
}

void HighScoreKey::describe(ScriptInfo<HighScoreKey>& s) {
    DW_FIELDS(s, StartPos, uptime, hit);
    DW_METHODS(s, HitKey);
}
DW_REGISTER(HighScoreKey);

}  // namespace dw::game
