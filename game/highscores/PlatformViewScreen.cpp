#include "game/highscores/PlatformViewScreen.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace dw::game {

void PlatformViewScreen::describe(ScriptInfo<PlatformViewScreen>& s) { DW_METHODS(s, Close); }
DW_REGISTER(PlatformViewScreen);

void PlatformViewScreen::Close() {
    if (object() && object()->scene()) object()->scene()->destroy(object());
}

}  // namespace dw::game
