#pragma once
// A third-person camera behind its target. While zooming (mouse button 1 held,
// the key `zoomKey` held, or `zooming` set by code) the field of view narrows
// by `zoomAmount` degrees from the camera's own field of view.
#include <string>

#include "engine/core/component.h"
#include "kit/link.h"

namespace dw {
class Camera;
}

namespace dw::kit {

class Character;

class ThirdPersonCamera : public Component {
    DW_COMPONENT(ThirdPersonCamera)
public:
    ObjRef target;                 // empty: the active object tagged `targetTag`
    std::string targetTag = "Player";
    float distance = 6.0f;
    float height = 2.5f;
    float lookHeight = 1.5f;
    float zoomAmount = 10.0f;
    bool zooming = false;          // zoom requested by code (held input also zooms)
    std::string zoomKey = "z";
    float baseFieldOfView = 60.0f; // taken from the Camera at set-up
    static void describe(ScriptInfo<ThirdPersonCamera>& s);

    void awake() override;
    void lateUpdate() override;
    bool zoomed() const { return zoomedNow_; }

private:
    Link<Camera> camera_;
    ObjRef followed_;
    ObjRef aimer_;               // the followed object whose character takes aim
    Link<Character> aimerBody_;
    double nextSearch_ = 0;
    bool zoomedNow_ = false;
};

}  // namespace dw::kit
