#include "engine/services/platform_view_screen.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace dw {

void PlatformViewScreen::describe(ScriptInfo<PlatformViewScreen>& s) { DW_METHODS(s, Close); }
DW_REGISTER(PlatformViewScreen);

void PlatformViewScreen::Close() {
    if (object() && object()->scene()) object()->scene()->destroy(object());
}

}  // namespace dw
