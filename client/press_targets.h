#pragma once
// Everything a player can press on the current screen, where it is and how big
// it is in millimetres: the scene's widgets, the touch controls of touch mode
// and 3D objects pressed through the camera (the score board's keys). The
// driver's `layout` lists these and the tests hold them to a thumb's size. No
// graphics here.
#include <string>
#include <vector>

#include "client/touch_controls.h"
#include "client/ui_layout.h"
#include "engine/core/math.h"

namespace dw {
class Camera;
class Scene;
class SceneObject;
}  // namespace dw

namespace dw::client {

struct PressTarget {
    std::string name;   // an object's path, or "touch/<control>"
    std::string kind;   // "widget", "touch" or "3d"
    Rect rect;          // where a press lands, window pixels from the bottom left
    bool hidden = false;  // something drawn over its middle takes the press
};

// The screen rectangle a world-space box covers seen from a camera; empty when
// any corner is behind the camera.
Rect projectBox(const Camera& camera, Vec3 lo, Vec3 hi, int width, int height);

// The widgets' press targets (for `shape`), the touch controls when `touch` is
// given, and the given 3D objects' colliders projected through the main camera
// (hidden when a ray through their middle hits something else first, or a
// widget covers it).
std::vector<PressTarget> pressTargets(const Scene& scene, int width, int height, const DisplayShape& shape,
                                      const TouchControls* touch,
                                      const std::vector<const SceneObject*>& objects3d);

}  // namespace dw::client
