#include "engine/core/physics.h"

#include <algorithm>
#include <cmath>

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

std::optional<RaycastHit> Physics::raycast(const Scene& scene, Ray ray, float maxDistance, bool hitTriggers,
                                           const SceneObject* ignore) const {
    Vec3 d = ray.direction.normalized();
    std::optional<RaycastHit> best;
    for (Collider* c : scene.colliders()) {
        if (!c->isActiveAndEnabled() || (c->isTrigger && !hitTriggers)) continue;
        if (ignore && (c->object() == ignore || c->object()->isDescendantOf(ignore))) continue;
        Shape s = shapeOf(*c);
        float t;
        bool hit = s.box ? rayBox(ray.origin, d, s, t)
                         : (s.a == s.b ? raySphere(ray.origin, d, s.a, s.r, t) : rayCapsule(ray.origin, d, s, t));
        if (hit && t <= maxDistance && (!best || t < best->distance))
            best = RaycastHit{c, ray.origin + d * t, t};
    }
    return best;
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
