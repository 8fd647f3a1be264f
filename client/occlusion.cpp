#include "client/occlusion.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

bool blocksView(const Blocker& b, Vec3 eye, Vec3 target) {
    // Closest approach of the segment to the cylinder's axis, on the ground plane.
    Vec3 d{target.x - eye.x, 0, target.z - eye.z};
    Vec3 o{eye.x - b.base.x, 0, eye.z - b.base.z};
    const float dd = dot(d, d);
    float t = dd > 1e-8f ? std::clamp(-dot(o, d) / dd, 0.0f, 1.0f) : 0.0f;
    // Only what is between the two, not behind the target.
    if (t <= 0.0f || t >= 0.97f) return false;
    Vec3 p = o + d * t;
    if (dot(p, p) > b.radius * b.radius) return false;
    const float y = eye.y + (target.y - eye.y) * t;
    return y >= b.base.y - 0.1f && y <= b.base.y + b.height + 0.1f;
}

void OcclusionFade::update(const std::vector<Blocker>& blockers, Vec3 eye, Vec3 target, float dt) {
    for (const Blocker& b : blockers) track(b.key, blocksView(b, eye, target), dt);
    endFrame();
}

float OcclusionFade::track(const void* key, bool inTheWay, float dt) {
    const float want = inTheWay ? kFaded : 1.0f;
    auto it = fade_.find(key);
    if (it == fade_.end()) {
        if (!inTheWay) return 1.0f;  // only what was ever in the way is kept
        it = fade_.emplace(key, Fade{}).first;
    }
    Fade& f = it->second;
    f.seen = frame_;
    const float step = dt / kSeconds * (1 - kFaded);
    f.alpha = f.alpha < want ? std::min(want, f.alpha + step) : std::max(want, f.alpha - step);
    return f.alpha;
}

void OcclusionFade::endFrame() {
    ++frame_;
    // Shown again and out of the way: forgotten.
    for (auto it = fade_.begin(); it != fade_.end();)
        it = (it->second.alpha >= 1.0f || frame_ - it->second.seen > 2) ? fade_.erase(it) : std::next(it);
}

float OcclusionFade::alpha(const void* key) const {
    auto it = fade_.find(key);
    return it == fade_.end() ? 1.0f : it->second.alpha;
}

namespace {
// Where the segment eye → target leaves a box it passes through (0..1), or a negative number.
float enters(const WallBox& w, Vec3 a, Vec3 b) {
    float t0 = 0, t1 = 1;
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const float lo[3] = {w.lo.x, w.lo.y, w.lo.z}, hi[3] = {w.hi.x, w.hi.y, w.hi.z};
    for (int i = 0; i < 3; ++i) {
        const float d = pb[i] - pa[i];
        if (std::fabs(d) < 1e-8f) {
            if (pa[i] < lo[i] || pa[i] > hi[i]) return -1;
            continue;
        }
        float u0 = (lo[i] - pa[i]) / d, u1 = (hi[i] - pa[i]) / d;
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        if (t0 > t1) return -1;
    }
    return t1;  // where the segment leaves the box on its way to the target
}
}  // namespace

Vec3 pullInFrontOfWalls(Vec3 eye, Vec3 target, const std::vector<WallBox>& walls, float margin) {
    float tBest = 0;
    for (const WallBox& w : walls) {
        // The target inside the box (a hero in a doorway) is not a reason to move.
        if (target.x > w.lo.x && target.x < w.hi.x && target.y > w.lo.y && target.y < w.hi.y && target.z > w.lo.z &&
            target.z < w.hi.z)
            continue;
        float t = enters(w, eye, target);
        if (t >= 0) tBest = std::max(tBest, t);
    }
    if (tBest <= 0) return eye;
    const float len = distance(eye, target);
    const float t = std::min(1.0f, tBest + margin / std::max(len, 1e-3f));
    return lerp(eye, target, std::min(t, 0.9f));
}

}  // namespace dw::client
