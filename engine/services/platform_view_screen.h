#pragma once
// The overlay a local platform view puts over the scene; its button closes it.
#include "engine/core/component.h"

namespace dw {

class PlatformViewScreen : public Component {
    DW_COMPONENT(PlatformViewScreen)
public:
    void Close();
    static void describe(ScriptInfo<PlatformViewScreen>& s);
};

}  // namespace dw
