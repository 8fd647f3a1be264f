#pragma once
// Keeping the hero in view: things that stand between the camera and the hero
// fade out (and back in when they move away), and a camera behind a wall is
// drawn from just in front of it. Presentation only: the game's camera stays
// where the kit put it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace dw::client {

// An upright body or prop, as a vertical cylinder.
struct Blocker {
    const void* key = nullptr;
    Vec3 base;           // centre of its foot
    float radius = 0.5f;
    float height = 1.8f;
};

// Whether the segment from `eye` to `target` passes through the blocker.
bool blocksView(const Blocker& b, Vec3 eye, Vec3 target);

class OcclusionFade {
public:
    static constexpr float kFaded = 0.25f;     // alpha of something in the way
    static constexpr float kSeconds = 0.25f;   // time to fade out or back in
    // Updates every blocker's fade for this frame's eye and target.
    void update(const std::vector<Blocker>& blockers, Vec3 eye, Vec3 target, float dt);
    // One thing's fade this frame, given whether it is in the way; then endFrame().
    float track(const void* key, bool inTheWay, float dt);
    void endFrame();
    // 1 = fully shown.
    float alpha(const void* key) const;
    void clear() { fade_.clear(); }

private:
    struct Fade { float alpha = 1; uint32_t seen = 0; };
    std::unordered_map<const void*, Fade> fade_;
    uint32_t frame_ = 0;
};

// An axis-aligned box (a house's walls), world space.
struct WallBox {
    Vec3 lo, hi;
};

// The eye moved towards `target` so that no wall stands between them (with a
// margin so the near plane does not cut the wall). `eye` when nothing is in the way.
Vec3 pullInFrontOfWalls(Vec3 eye, Vec3 target, const std::vector<WallBox>& walls, float margin = 0.3f);

}  // namespace dw::client
