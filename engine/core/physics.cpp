#include "engine/core/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene.h"

namespace dw {

void Collider::describe(ScriptInfo<Collider>& s) {
    DW_FIELDS(s, shape, center, size, radius, height, isTrigger);
}
DW_REGISTER(Collider);

const std::string& Collider::tag() const { return object()->tag; }

Vec3 Collider::worldCenter() const {
    return center == Vec3{} ? object()->position() : object()->transformPoint(center);
}

namespace {

struct Shape {
    bool box = false;
    Vec3 lo, hi;      // box bounds, or the bounds of the swept sphere
    Vec3 a, b;        // segment ends (upright) for spheres and capsules
    float r = 0;
};

Shape shapeOf(const Collider& c) {
    Shape s;
    Vec3 wc = c.worldCenter();
    Vec3 sc = c.object()->lossyScale();
    Vec3 as{std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
    switch (c.shape) {
        case ColliderShape::Box: {
            s.box = true;
            Vec3 half = c.size.scaled(as) * 0.5f;
            s.lo = wc - half;
            s.hi = wc + half;
            return s;
        }
        case ColliderShape::Sphere: {
            s.r = c.radius * std::max({as.x, as.y, as.z});
            s.a = s.b = wc;
            break;
        }
        case ColliderShape::Capsule: {
            s.r = c.radius * std::max(as.x, as.z);
            float half = std::max(0.0f, c.height * as.y * 0.5f - s.r);
            s.a = wc - Vec3{0, half, 0};
            s.b = wc + Vec3{0, half, 0};
            break;
        }
    }
    s.lo = Vec3{s.a.x - s.r, s.a.y - s.r, s.a.z - s.r};
    s.hi = Vec3{s.b.x + s.r, s.b.y + s.r, s.b.z + s.r};
    return s;
}

// Upright segment and sphere-swept shapes: the nearest points of two upright
// segments share a height when their ranges overlap.
float segSegDistanceSq(const Shape& p, const Shape& q) {
    float dy = 0;
    if (p.b.y < q.a.y) dy = q.a.y - p.b.y;
    else if (q.b.y < p.a.y) dy = p.a.y - q.b.y;
    float dx = p.a.x - q.a.x, dz = p.a.z - q.a.z;
    return dx * dx + dy * dy + dz * dz;
}

float pointBoxDistanceSq(Vec3 p, const Shape& box) {
    float d = 0;
    auto axis = [&](float v, float lo, float hi) {
        if (v < lo) d += (lo - v) * (lo - v);
        else if (v > hi) d += (v - hi) * (v - hi);
    };
    axis(p.x, box.lo.x, box.hi.x);
    axis(p.y, box.lo.y, box.hi.y);
    axis(p.z, box.lo.z, box.hi.z);
    return d;
}

bool overlaps(const Shape& p, const Shape& q) {
    if (p.hi.x < q.lo.x || q.hi.x < p.lo.x || p.hi.y < q.lo.y || q.hi.y < p.lo.y ||
        p.hi.z < q.lo.z || q.hi.z < p.lo.z)
        return false;
    if (p.box && q.box) return true;
    if (p.box || q.box) {
        const Shape& box = p.box ? p : q;
        const Shape& seg = p.box ? q : p;
        float y = std::clamp((box.lo.y + box.hi.y) * 0.5f, seg.a.y, seg.b.y);
        y = std::clamp(y, std::max(seg.a.y, box.lo.y), std::min(seg.b.y, box.hi.y));
        if (seg.b.y < box.lo.y) y = seg.b.y;
        if (seg.a.y > box.hi.y) y = seg.a.y;
        return pointBoxDistanceSq({seg.a.x, y, seg.a.z}, box) <= seg.r * seg.r;
    }
    float rr = p.r + q.r;
    return segSegDistanceSq(p, q) <= rr * rr;
}

bool rayBox(Vec3 o, Vec3 d, const Shape& s, float& t) {
    float tmin = 0, tmax = 1e30f;
    const float* oo = &o.x;
    const float* dd = &d.x;
    const float* lo = &s.lo.x;
    const float* hi = &s.hi.x;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(dd[i]) < 1e-12f) {
            if (oo[i] < lo[i] || oo[i] > hi[i]) return false;
        } else {
            float t1 = (lo[i] - oo[i]) / dd[i], t2 = (hi[i] - oo[i]) / dd[i];
            if (t1 > t2) std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return false;
        }
    }
    t = tmin;
    return true;
}

bool raySphere(Vec3 o, Vec3 d, Vec3 c, float r, float& t) {
    Vec3 m = o - c;
    float b = dot(m, d);
    float cc = dot(m, m) - r * r;
    if (cc > 0 && b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

bool rayCapsule(Vec3 o, Vec3 d, const Shape& s, float& t) {
    float best = 1e30f;
    bool hit = false;
    // The upright cylinder between the caps.
    float a = d.x * d.x + d.z * d.z;
    float mx = o.x - s.a.x, mz = o.z - s.a.z;
    if (a > 1e-12f) {
        float b = mx * d.x + mz * d.z;
        float c = mx * mx + mz * mz - s.r * s.r;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float tc = (-b - std::sqrt(disc)) / a;
            if (c <= 0) tc = 0;  // starts inside
            float y = o.y + d.y * tc;
            if (tc >= 0 && y >= s.a.y && y <= s.b.y) { best = tc; hit = true; }
        }
    }
    float ts;
    if (raySphere(o, d, s.a, s.r, ts) && ts < best) { best = ts; hit = true; }
    if (raySphere(o, d, s.b, s.r, ts) && ts < best) { best = ts; hit = true; }
    t = best;
    return hit;
}

}  // namespace

void Collider::bounds(Vec3& lo, Vec3& hi) const {
    Shape s = shapeOf(*this);
    lo = s.lo;
    hi = s.hi;
}

namespace {

constexpr uint32_t kNone = ~0u;

bool rayHits(const Collider& c, Vec3 o, Vec3 d, float& t) {
    Shape s = shapeOf(c);
    return s.box ? rayBox(o, d, s, t) : (s.a == s.b ? raySphere(o, d, s.a, s.r, t) : rayCapsule(o, d, s, t));
}

bool skipped(const Collider& c, bool hitTriggers, const SceneObject* ignore) {
    if (!c.isActiveAndEnabled() || (c.isTrigger && !hitTriggers)) return true;
    return ignore && (c.object() == ignore || c.object()->isDescendantOf(ignore));
}

// How far the bounds reach across the ground from the object's position at
// scale 1 (the centre turned any way), or -1 where no bound holds.
float reachOf(const Collider& c) {
    float across = 0;
    switch (c.shape) {
        case ColliderShape::Box: across = 0.5f * std::max(std::fabs(c.size.x), std::fabs(c.size.z)); break;
        case ColliderShape::Sphere:
        case ColliderShape::Capsule: across = std::fabs(c.radius); break;
    }
    float r = c.center.length() + across;
    return std::isfinite(r) ? r : -1.0f;
}

// The scale of a root object's bounds, or -1 where its rotation may stretch.
float reachScale(const SceneObject& o) {
    Quat q = o.localRotation();
    float qq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(std::fabs(qq - 1.0f) < 1e-3f)) return -1.0f;
    Vec3 s = o.localScale();
    return 1.001f * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// Kept between a followed body's bounds and the edge of its cells: rounding in
// the cell walk cannot then step past a body the ray meets.
constexpr float kEdge = 0.05f;

}  // namespace

std::optional<RaycastHit> Physics::raycastEveryCollider(const Scene& scene, Ray ray, float maxDistance,
                                                        bool hitTriggers, const SceneObject* ignore) const {
    Vec3 d = ray.direction.normalized();
    std::optional<RaycastHit> best;
    for (Collider* c : scene.colliders()) {
        if (skipped(*c, hitTriggers, ignore)) continue;
        float t;
        if (rayHits(*c, ray.origin, d, t) && t <= maxDistance && (!best || t < best->distance))
            best = RaycastHit{c, ray.origin + d * t, t};
    }
    return best;
}

namespace {
// Grows with room to spare: a crowd spreading over more cells from frame to
// frame then does not allocate at every rebuild.
template <class T> void fit(std::vector<T>& v, size_t n) {
    if (n > v.capacity()) v.reserve(n + n / 2);
}
}  // namespace

void Physics::buildRays(const Scene& scene) const {
    RayGrid& g = rays_;
    g.scene = &scene;
    g.version = scene.colliderVersion();
    const size_t n = scene.colliders().size();
    fit(g.colliders, n);
    fit(g.proxies, n);
    fit(g.always, n);
    fit(g.loose, n);
    fit(g.stamp, 4 * n + 64);
    fit(g.cellStart, 4 * n + 65);
    fit(g.cellItems, 8 * n + 64);  // a body is listed in about four cells
    g.colliders.assign(scene.colliders().begin(), scene.colliders().end());
    g.proxies.resize(n);
    g.always.clear();
    g.loose.clear();
    g.stamp.assign(n, 0);
    g.rayNo = 0;
    // First each collider's extent on the ground: the bounds, or for a root
    // object everything its bounds can reach from its position.
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    float extent = 0;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        Collider& c = *g.colliders[i];
        SceneObject& o = *c.object();
        RayGrid::Proxy& p = g.proxies[i];
        p.obj = &o;
        p.loose = false;
        Shape s = shapeOf(c);  // also brings a parented object's world up to date: its moves then report
        float k = reachOf(c), sc = reachScale(o);
        if (!o.parent() && k >= 0 && sc >= 0) {
            Vec3 at = o.localPosition();
            p.reach = k;
            float r = k * sc + kEdge;
            p.loX = std::min(s.lo.x, at.x - r);
            p.hiX = std::max(s.hi.x, at.x + r);
            p.loZ = std::min(s.lo.z, at.z - r);
            p.hiZ = std::max(s.hi.z, at.z + r);
        } else {
            p.reach = -1;  // any move makes it loose
            p.loX = s.lo.x - kEdge;
            p.hiX = s.hi.x + kEdge;
            p.loZ = s.lo.z - kEdge;
            p.hiZ = s.hi.z + kEdge;
        }
        if (!(std::isfinite(p.loX) && std::isfinite(p.hiX) && std::isfinite(p.loZ) && std::isfinite(p.hiZ) &&
              std::fabs(p.loX) < 1e6f && std::fabs(p.hiX) < 1e6f && std::fabs(p.loZ) < 1e6f &&
              std::fabs(p.hiZ) < 1e6f)) {
            p.loose = true;  // tested on every ray: stays out of the cells
            continue;
        }
        extent += std::max(p.hiX - p.loX, p.hiZ - p.loZ);
        if (!any) { minX = p.loX; maxX = p.hiX; minZ = p.loZ; maxZ = p.hiZ; any = true; continue; }
        minX = std::min(minX, p.loX);
        maxX = std::max(maxX, p.hiX);
        minZ = std::min(minZ, p.loZ);
        maxZ = std::max(maxZ, p.hiZ);
    }
    // Cells a few bodies across, at most a few per collider; a body may move
    // by the margin before it leaves its cells.
    size_t listed = 0;
    for (auto& p : g.proxies) listed += p.loose ? 0 : 1;
    float mean = listed ? extent / static_cast<float>(listed) : 1.0f;
    float cell = std::max(1.0f, 2.0f * mean);
    float margin = std::max(0.5f, 0.25f * cell);
    minX -= margin; minZ -= margin; maxX += margin; maxZ += margin;
    const double cap = 4.0 * static_cast<double>(listed) + 64.0;
    while ((std::ceil((maxX - minX) / cell) + 1) * (std::ceil((maxZ - minZ) / cell) + 1) > cap) cell *= 1.5f;
    g.cell = cell;
    g.inv = 1.0f / cell;
    g.x0 = minX;
    g.z0 = minZ;
    g.columns = any ? static_cast<int>(std::ceil((maxX - minX) * g.inv)) + 1 : 0;
    g.rows = any ? static_cast<int>(std::ceil((maxZ - minZ) * g.inv)) + 1 : 0;
    const size_t cells = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
    g.cellStart.assign(cells + 1, 0);
    auto range = [&](RayGrid::Proxy& p, int& cx0, int& cx1, int& cz0, int& cz1) {
        cx0 = std::clamp(static_cast<int>(std::floor((p.loX - margin - g.x0) * g.inv)), 0, g.columns - 1);
        cx1 = std::clamp(static_cast<int>(std::floor((p.hiX + margin - g.x0) * g.inv)), 0, g.columns - 1);
        cz0 = std::clamp(static_cast<int>(std::floor((p.loZ - margin - g.z0) * g.inv)), 0, g.rows - 1);
        cz1 = std::clamp(static_cast<int>(std::floor((p.hiZ + margin - g.z0) * g.inv)), 0, g.rows - 1);
    };
    // Listed in ascending order within every cell: counted, then placed.
    constexpr int kMaxSpan = 8;  // cells along an axis; wider colliders are tested on every ray
    for (uint32_t pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (size_t b = 0; b < cells; ++b) g.cellStart[b + 1] += g.cellStart[b];
            fit(g.cellItems, g.cellStart[cells]);
            g.cellItems.resize(g.cellStart[cells]);
            g.stamp.assign(cells, 0);  // scratch: fill cursor per cell
        }
        for (uint32_t i = 0; i < n; ++i) {
            RayGrid::Proxy& p = g.proxies[i];
            if (p.loose) continue;
            int cx0, cx1, cz0, cz1;
            range(p, cx0, cx1, cz0, cz1);
            if (cx1 - cx0 >= kMaxSpan || cz1 - cz0 >= kMaxSpan) {
                if (pass == 0) g.always.push_back(i);
                continue;
            }
            for (int cx = cx0; cx <= cx1; ++cx)
                for (int cz = cz0; cz <= cz1; ++cz) {
                    size_t b = static_cast<size_t>(cx) * static_cast<size_t>(g.rows) + static_cast<size_t>(cz);
                    if (pass == 0) ++g.cellStart[b + 1];
                    else g.cellItems[g.cellStart[b] + g.stamp[b]++] = i;
                }
            if (pass == 1) {
                // The extent the check on a move keeps the body inside.
                p.loX = g.x0 + static_cast<float>(cx0) * g.cell;
                p.hiX = g.x0 + static_cast<float>(cx1 + 1) * g.cell;
                p.loZ = g.z0 + static_cast<float>(cz0) * g.cell;
                p.hiZ = g.z0 + static_cast<float>(cz1 + 1) * g.cell;
            }
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        if (g.proxies[i].loose) g.always.push_back(i);
    std::sort(g.always.begin(), g.always.end());
    for (uint32_t i : g.always) g.proxies[i].loose = true;  // no move needs to be followed
    g.stamp.assign(n, 0);
    // The objects follow their moves from now on: each links its proxies.
    for (uint32_t i = 0; i < n; ++i) {
        RayGrid::Proxy& p = g.proxies[i];
        SceneObject& o = *g.colliders[i]->object();
        uint32_t head = o.rayProxy_;
        bool linked = head < i && g.proxies[head].obj == &o;
        p.next = linked ? head : kNone;
        if (!p.loose || linked) o.rayProxy_ = i;
        else o.rayProxy_ = kNone;
    }
}

void Physics::moved(SceneObject& o) {
    RayGrid& g = rays_;
    bool followed = false;
    for (uint32_t i = o.rayProxy_; i != kNone;) {
        if (i >= g.proxies.size() || g.proxies[i].obj != &o) {  // from an earlier build
            o.rayProxy_ = kNone;
            return;
        }
        RayGrid::Proxy& p = g.proxies[i];
        if (!p.loose) {
            bool inside = false;
            if (p.reach >= 0 && !o.parent_) {
                float sc = reachScale(o);
                float r = p.reach * sc + kEdge;
                Vec3 at = o.localPos_;
                inside = sc >= 0 && at.x - r >= p.loX && at.x + r <= p.hiX && at.z - r >= p.loZ && at.z + r <= p.hiZ;
            }
            if (inside) followed = true;
            else {
                p.loose = true;
                g.loose.push_back(i);
            }
        }
        i = p.next;
    }
    if (!followed) o.rayProxy_ = kNone;  // all loose: nothing more to follow
}

std::optional<RaycastHit> Physics::raycast(const Scene& scene, Ray ray, float maxDistance, bool hitTriggers,
                                           const SceneObject* ignore) const {
    Vec3 d = ray.direction.normalized();
    Vec3 o = ray.origin;
    if (!(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && std::isfinite(d.x) &&
          std::isfinite(d.y) && std::isfinite(d.z) && maxDistance < 1e6f))
        return raycastEveryCollider(scene, ray, maxDistance, hitTriggers, ignore);
    if (!(maxDistance >= 0)) return std::nullopt;
    RayGrid& g = rays_;
    if (g.scene != &scene || g.version != scene.colliderVersion() ||
        g.loose.size() > std::max<size_t>(32, g.colliders.size() / 8))
        buildRays(scene);
    if (++g.rayNo == 0) {  // wrapped: no stamp may look current
        std::fill(g.stamp.begin(), g.stamp.end(), 0);
        g.rayNo = 1;
    }
    uint32_t bestAt = kNone;
    float bestT = 0;
    // A root body's bounds lie within its reach of its position across the
    // ground (what keeps it in its cells): a ray whose ground track passes that
    // square by more than a margin cannot meet it, and its shape is not worked
    // out. The margin covers the float rounding of the shape tests, which grows
    // with the distance from the ray's origin (under a thousandth of it; four
    // are allowed).
    const double rox = o.x, roy = o.y, roz = o.z, rdx = d.x, rdz = d.z, rT = maxDistance;
    auto passesBy = [&](const SceneObject& so, float reach) {
        if (reach < 0 || so.parent_) return false;
        float sc = reachScale(so);
        if (!(sc >= 0)) return false;
        const Vec3 at = so.localPos_;
        double r = static_cast<double>(reach) * sc;
        double far = std::fabs(at.x - rox) + std::fabs(at.y - roy) + std::fabs(at.z - roz) + r + rT;
        if (!(far < 1e7)) return false;  // a far or broken value: no shortcut
        r += kEdge + 4e-3 * far;
        double t0 = 0, t1 = rT;
        auto slab = [&](double from, double dir, double mid) {
            double lo = mid - r - from, hi = mid + r - from;
            if (std::fabs(dir) < 1e-12) return lo <= 0 && hi >= 0;
            double a = lo / dir, b = hi / dir;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            return t0 <= t1;
        };
        return !(slab(rox, rdx, at.x) && slab(roz, rdz, at.z));
    };
    // Of equal distances the first in scan order, as one pass in order finds.
    auto test = [&](uint32_t i) {
        if (g.stamp[i] == g.rayNo) return;
        g.stamp[i] = g.rayNo;
        const Collider& c = *g.colliders[i];
        if (passesBy(*c.object(), g.proxies[i].reach)) return;
        if (skipped(c, hitTriggers, ignore)) return;
        float t;
        if (rayHits(c, o, d, t) && t <= maxDistance &&
            (bestAt == kNone || t < bestT || (t == bestT && i < bestAt))) {
            bestT = t;
            bestAt = i;
        }
    };
    for (uint32_t i : g.always) test(i);
    for (uint32_t i : g.loose) test(i);
    if (g.columns > 0) {
        // The part of the ray over the grid, then the cells it crosses in order.
        float t0 = 0, t1 = maxDistance;
        const float hiX = g.x0 + static_cast<float>(g.columns) * g.cell;
        const float hiZ = g.z0 + static_cast<float>(g.rows) * g.cell;
        auto clip = [&](float from, float dir, float lo, float hi) {
            if (std::fabs(dir) < 1e-12f) {
                if (from < lo || from > hi) t0 = 1, t1 = 0;
                return;
            }
            float a = (lo - from) / dir, b = (hi - from) / dir;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        };
        clip(o.x, d.x, g.x0, hiX);
        clip(o.z, d.z, g.z0, hiZ);
        if (t0 <= t1) {
            float px = o.x + d.x * t0, pz = o.z + d.z * t0;
            // Clamped as floats: a far origin must not overflow the conversion.
            auto cellAt = [](float v, int count) {
                float f = std::floor(v);
                return f >= 0 ? static_cast<int>(std::min(f, static_cast<float>(count - 1))) : 0;
            };
            int cx = cellAt((px - g.x0) * g.inv, g.columns);
            int cz = cellAt((pz - g.z0) * g.inv, g.rows);
            const float inf = std::numeric_limits<float>::infinity();
            int sx = d.x > 1e-12f ? 1 : (d.x < -1e-12f ? -1 : 0);
            int sz = d.z > 1e-12f ? 1 : (d.z < -1e-12f ? -1 : 0);
            float nextX = sx == 0 ? inf : (g.x0 + static_cast<float>(cx + (sx > 0 ? 1 : 0)) * g.cell - o.x) / d.x;
            float nextZ = sz == 0 ? inf : (g.z0 + static_cast<float>(cz + (sz > 0 ? 1 : 0)) * g.cell - o.z) / d.z;
            float stepX = sx == 0 ? inf : g.cell / std::fabs(d.x);
            float stepZ = sz == 0 ? inf : g.cell / std::fabs(d.z);
            float enter = t0;
            for (;;) {
                // A body met later than a hit cannot be nearer (nor as near) than it.
                if (bestAt != kNone && enter > bestT + kEdge) break;
                size_t b = static_cast<size_t>(cx) * static_cast<size_t>(g.rows) + static_cast<size_t>(cz);
                for (uint32_t k = g.cellStart[b], e = g.cellStart[b + 1]; k < e; ++k) test(g.cellItems[k]);
                if (nextX <= nextZ) {
                    if (nextX > t1) break;
                    enter = nextX;
                    nextX += stepX;
                    cx += sx;
                    if (cx < 0 || cx >= g.columns) break;
                } else {
                    if (nextZ > t1) break;
                    enter = nextZ;
                    nextZ += stepZ;
                    cz += sz;
                    if (cz < 0 || cz >= g.rows) break;
                }
            }
        }
    }
    if (bestAt == kNone) return std::nullopt;
    return RaycastHit{g.colliders[bestAt], o + d * bestT, bestT};
}

std::vector<Collider*> Physics::overlapSphere(const Scene& scene, Vec3 center, float radius,
                                              bool includeTriggers) const {
    Shape probe;
    probe.a = probe.b = center;
    probe.r = radius;
    probe.lo = center - Vec3{radius, radius, radius};
    probe.hi = center + Vec3{radius, radius, radius};
    std::vector<Collider*> out;
    for (Collider* c : scene.colliders()) {
        if (!c->isActiveAndEnabled() || (c->isTrigger && !includeTriggers)) continue;
        if (overlaps(probe, shapeOf(*c))) out.push_back(c);
    }
    return out;
}

struct Physics::Item {
    Collider* c;
    Shape s;
    uint32_t id;
};

Physics::Physics() : items_(new std::vector<Item>()) {}
Physics::~Physics() { delete items_; }

namespace {
bool liveCollider(const Collider* c) { return c->enabled && c->object()->activeInHierarchy(); }
}  // namespace

// A contact between two shapes whose bounds overlap in x. The pair is told in
// the order of their bounds along x (the lower first), as a sweep finds them.
void Physics::touch(const Item& p, const Item& q) {
    if (p.c->object() == q.c->object()) return;
    if (!overlaps(p.s, q.s)) return;
    bool pFirst = p.s.lo.x < q.s.lo.x || (p.s.lo.x == q.s.lo.x && p.id < q.id);
    const Item& a = pFirst ? p : q;
    const Item& b = pFirst ? q : p;
    uint64_t key = (static_cast<uint64_t>(std::min(a.id, b.id)) << 32) | std::max(a.id, b.id);
    now_.push_back(key);  // each pair is met once per step
    if (!std::binary_search(contacts_.begin(), contacts_.end(), key)) began_.emplace_back(a.c, b.c);
}

void Physics::step(Scene& scene) {
    // Only a pair with a trigger in it can make a contact, and triggers are few:
    // each other collider is tested against the triggers its bounds meet in x.
    std::vector<Item>& triggers = *items_;
    triggers.clear();
    for (Collider* c : scene.colliders())
        if (c->isTrigger && liveCollider(c)) triggers.push_back({c, shapeOf(*c), c->serial()});
    if (triggers.empty()) { contacts_.clear(); return; }
    std::sort(triggers.begin(), triggers.end(), [](const Item& a, const Item& b) {
        return a.s.lo.x < b.s.lo.x || (a.s.lo.x == b.s.lo.x && a.id < b.id);
    });
    maxHi_.resize(triggers.size());
    float hi = triggers[0].s.hi.x;
    for (size_t i = 0; i < triggers.size(); ++i) maxHi_[i] = hi = std::max(hi, triggers[i].s.hi.x);
    now_.clear();
    began_.clear();
    for (size_t i = 0; i < triggers.size(); ++i)
        for (size_t j = i + 1; j < triggers.size() && triggers[j].s.lo.x <= triggers[i].s.hi.x; ++j)
            touch(triggers[i], triggers[j]);
    for (Collider* c : scene.colliders()) {
        if (c->isTrigger || !liveCollider(c)) continue;
        Item q{c, shapeOf(*c), c->serial()};
        // Triggers starting at or before q's end; walk back while one may reach q.
        size_t k = static_cast<size_t>(
            std::upper_bound(triggers.begin(), triggers.end(), q.s.hi.x,
                             [](float x, const Item& t) { return x < t.s.lo.x; }) -
            triggers.begin());
        while (k > 0 && maxHi_[k - 1] >= q.s.lo.x) {
            --k;
            if (triggers[k].s.hi.x >= q.s.lo.x) touch(triggers[k], q);
        }
    }
    std::sort(now_.begin(), now_.end());
    contacts_.swap(now_);
    if (began_.empty()) return;
    // The order of contacts follows the colliders' creation, not the sort.
    std::sort(began_.begin(), began_.end(), [](auto& x, auto& y) {
        uint32_t a = std::min(x.first->serial(), x.second->serial());
        uint32_t b = std::min(y.first->serial(), y.second->serial());
        if (a != b) return a < b;
        return std::max(x.first->serial(), x.second->serial()) < std::max(y.first->serial(), y.second->serial());
    });
    auto tell = [](Collider* self, Collider* other) {
        SceneObject* o = self->object();
        std::vector<Component*> comps;
        for (auto& c : o->components()) comps.push_back(c.get());
        for (auto* c : comps)
            if (c->isActiveAndEnabled()) c->onTriggerEnter(*other);
    };
    // Colliders outlive the frame (removal completes at its end); a handler may
    // switch one off, so each is checked again before it is told.
    std::vector<std::pair<Collider*, Collider*>> began;
    began.swap(began_);
    for (auto& [a, b] : began) {
        if (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        tell(a, b);
        if (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        tell(b, a);
    }
}

} // namespace dw
