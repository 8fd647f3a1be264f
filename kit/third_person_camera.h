#pragma once
// A third-person camera behind its target. While zooming (mouse button 1 held,
// the key `zoomKey` held, or `zooming` set by code) the field of view narrows
// by `zoomAmount` degrees from the camera's own field of view.
//
// Spring arm: the camera hangs on an arm from the point it looks at; one ray
// a frame along the arm finds the first solid thing behind the target (a tree,
// a rock, a house, a body), and the arm pulls in at once to stop `clearance`
// short of it, then eases back out at `easeOut` (a share of the gap a second)
// once the way is clear, so the camera never sits inside or behind an obstacle.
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
    bool springArm = true;
    float clearance = 0.35f;       // metres kept between the camera and what the arm meets
    float minDistance = 0.6f;      // the arm never shorter (metres from the look point)
    float easeOut = 3.0f;
    // The arm's length now, from the look point (for tests and presentation).
    float armLength() const { return arm_; }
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
    float arm_ = -1;  // < 0: not placed yet
    // The arm's length for a wanted one, after one ray from `pivot` along `dir`.
    float placeArm(const SceneObject& target, Vec3 pivot, Vec3 dir, float wanted);
};

}  // namespace dw::kit
