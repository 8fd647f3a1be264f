#pragma once
// The zone ring: draws its ring at creation and, from the first press of the
// primary button on, shrinks it smoothly towards its centre; the wall tagged
// "ZoneWall" is scaled every frame to match (a wall built for radius 100).
#include <optional>

#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "game/world/WorldCircle.h"

namespace dw::game {

class ChangeCircle : public dw::Script {
    DW_COMPONENT(ChangeCircle)
public:
    int Segments = 128;
    float XRadius = 100.0f;  // starting radius along x, then the current radius
    float YRadius = 100.0f;
    dw::ObjRef ZoneWall;
    bool Shrinking = false;

    void awake() override;
    void update() override;
    static void describe(dw::ScriptInfo<ChangeCircle>& s);

    const WorldCircle* ring() const { return circle ? &*circle : nullptr; }

private:
    dw::Vec2 ShrinkCircle(float amount) const;

    std::optional<WorldCircle> circle;
    dw::LineRenderer* renderer = nullptr;
    dw::Vec2 radii;
};

}  // namespace dw::game
