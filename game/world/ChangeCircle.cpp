#include "game/world/ChangeCircle.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/services/services.h"

namespace dw::game {

void ChangeCircle::describe(dw::ScriptInfo<ChangeCircle>& s) {
    DW_FIELDS(s, Segments, XRadius, YRadius, ZoneWall, Shrinking);
}
DW_REGISTER(ChangeCircle);

void ChangeCircle::awake() {
    renderer = object()->getComponent<dw::LineRenderer>();
    radii = {XRadius, YRadius};
    circle.emplace(renderer, Segments, radii);
    ZoneWall = scene().findWithTag("ZoneWall");
}

dw::Vec2 ChangeCircle::ShrinkCircle(float amount) const {
    return {circle->radii().x - amount, circle->radii().y - amount};
}

void ChangeCircle::update() {
    if (input().getMouseButtonDown(0)) Shrinking = true;
    if (Shrinking && circle) {
        // The ring was last drawn with XRadius, so this difference is 0 and the radius eases
        // towards nothing: 100 becomes 99 in a 0.02 s frame (t = 0.01).
        float target = ShrinkCircle(XRadius).x;
        float t = std::clamp(0.5f * deltaTime(), 0.0f, 1.0f);
        XRadius = XRadius + (target - XRadius) * t;
        circle->Draw(Segments, XRadius, XRadius);
    }
    if (auto* wall = ZoneWall.get()) wall->setLocalScale({XRadius * 0.01f, 1.0f, XRadius * 0.01f});
}

}  // namespace dw::game
