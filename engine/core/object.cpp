#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"

namespace dw {

ObjRef::ObjRef(SceneObject* o) : p_(o) {
    if (o) w_ = o->weak_from_this();
    if (w_.expired()) p_ = nullptr;
}

SceneObject::~SceneObject() = default;

Engine& SceneObject::engine() const { return scene_->engine(); }

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (isTemplate_ || !scene_ || !scene_->live()) {
        if (!isTemplate_ && scene_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
        return;
    }
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    if (active) scene_->awakeTree(this);
}

void SceneObject::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !isTemplate_;
    activeInHierarchy_ = now;
    for (auto* c : children_) c->refreshActive(now);
}

void SceneObject::markStale() {
    worldStale_ = true;
    if (rayProxy_ != ~0u) reportMove();
    for (auto* c : children_)
        if (!c->worldStale_) c->markStale();
}

// Ray casts follow a collider's object through its moves (see Physics::moved).
void SceneObject::reportMove() { scene_->engine().physics().moved(*this); }

// Recomputes the stale objects from the nearest fresh ancestor down, with the
// same steps (in the same order) as a walk from the root.
void SceneObject::refreshWorld() const {
    const SceneObject* chain[32];
    int n = 0;
    const SceneObject* o = this;
    for (; o && o->worldStale_ && n < 32; o = o->parent_) chain[n++] = o;
    Vec3 pos, scale = Vec3::one();
    Quat rot;
    if (o) {  // a fresh ancestor, or the end of the fixed chain
        if (o->worldStale_) o->refreshWorld();
        pos = o->worldPos_;
        rot = o->worldRot_;
        scale = o->worldScale_;
    }
    for (int i = n - 1; i >= 0; --i) {
        const SceneObject* c = chain[i];
        pos = pos + rot * scale.scaled(c->localPos_);
        rot = rot * c->localRot_;
        scale = scale.scaled(c->localScale_);
        c->worldPos_ = pos;
        c->worldRot_ = rot;
        c->worldScale_ = scale;
        c->worldStale_ = false;
    }
}

void SceneObject::worldTransform(Vec3& pos, Quat& rot, Vec3& scale) const {
    if (worldStale_) refreshWorld();
    pos = worldPos_;
    rot = worldRot_;
    scale = worldScale_;
}

Vec3 SceneObject::parentedPosition() const {
    if (worldStale_) refreshWorld();
    return worldPos_;
}
Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRot_ : localRot_;
}
Vec3 SceneObject::lossyScale() const {
    return parent_ ? parent_->lossyScale().scaled(localScale_) : localScale_;
}
Vec3 SceneObject::transformPoint(Vec3 local) const {
    if (!parent_) return localPos_ + localRot_ * localScale_.scaled(local);
    if (worldStale_) refreshWorld();
    return worldPos_ + worldRot_ * worldScale_.scaled(local);
}
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
    Vec3 wp, s;
    Quat wr;
    worldTransform(wp, wr, s);
    Vec3 p = wr.inverse() * (world - wp);
    auto safe = [](float v, float d) { return std::fabs(d) > 1e-12f ? v / d : 0.0f; };
    return {safe(p.x, s.x), safe(p.y, s.y), safe(p.z, s.z)};
}
void SceneObject::setParentedPosition(Vec3 world) {
    localPos_ = parent_->inverseTransformPoint(world);
    moved();
}
void SceneObject::setRotation(Quat world) {
    localRot_ = parent_ ? parent_->rotation().inverse() * world : world;
    moved();
}

void SceneObject::addChild(SceneObject* c) { children_.push_back(c); }
void SceneObject::removeChild(SceneObject* c) {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

void SceneObject::setParent(SceneObject* p, bool keepWorld) {
    if (p == parent_ || p == this || (p && p->isDescendantOf(this))) return;
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) parent_->removeChild(this);
    parent_ = p;
    if (p) p->addChild(this);
    markStale();
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3::one();
        auto safe = [](float v, float d) { return std::fabs(d) > 1e-12f ? v / d : v; };
        localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
        moved();
    }
    if (!isTemplate_ && scene_ && scene_->live()) {
        refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
        scene_->awakeTree(this);
    }
}

bool SceneObject::isDescendantOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const SceneObject* next = nullptr;
        for (auto* c : cur->children_)
            if (c->name == part) { next = c; break; }
        cur = next;
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
    std::string p = name;
    for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name + "/" + p;
    return p;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->type().name == typeName) return c.get();
    return nullptr;
}

Component* SceneObject::addComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    if (!isTemplate_ && scene_ && scene_->live() && activeInHierarchy_ && awoken_) {
        raw->awoken_ = true;
        scene_->registerComponent(raw);
        raw->awake();
    }
    return raw;
}

void SceneObject::broadcastMessage(std::string_view method) {
    std::vector<Component*> comps;
    for (auto& c : components_) comps.push_back(c.get());
    for (auto* c : comps)
        if (auto* m = c->type().method(method)) (*m)(*c);
    std::vector<SceneObject*> kids = children_;
    for (auto* k : kids) k->broadcastMessage(method);
}

bool SceneObject::callMethod(std::string_view method) {
    for (auto& c : components_)
        if (auto* m = c->type().method(method)) {
            (*m)(*c);
            return true;
        }
    return false;
}

} // namespace dw
