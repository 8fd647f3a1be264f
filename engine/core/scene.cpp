#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/scene_builder.h"

namespace dw {

Scene::~Scene() {
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_ && !c->dead_) c->onDestroy();
    for (auto& o : objects_)
        for (auto& c : o->components_) c->dead_ = true;
}

SceneObject* Scene::adopt(std::shared_ptr<SceneObject> o) {
    SceneObject* raw = o.get();
    objects_.push_back(std::move(o));
    return raw;
}

SceneObject* Scene::createObject(const std::string& name, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(name, this);
    SceneObject* raw = adopt(o);
    if (parent) {
        raw->parent_ = parent;
        parent->addChild(raw);
    }
    raw->refreshActive(parent ? parent->activeInHierarchy_ : true);
    if (live_) awakeTree(raw);
    return raw;
}

void Scene::registerComponent(Component* c) {
    if (c->type().hasUpdate) updaters_.push_back(c);
    if (c->type().hasLateUpdate) lateUpdaters_.push_back(c);
    toStart_.push_back(c);
    if (auto* col = dynamic_cast<Collider*>(c)) {
        colliders_.push_back(col);
        colliderVersion_ = nextColliderVersion();
    }
}

void Scene::awakeTree(SceneObject* root) {
    if (!live_ || !root->activeInHierarchy_) return;
    // The outermost call reuses the scene's buffers (an object shown again mid-match
    // must not allocate); creation steps that awaken more get buffers of their own.
    AwakeScratch local;
    AwakeScratch& w = awakeDepth_ == 0 ? awakeScratch_ : local;
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(awakeDepth_);
    // Flags first, so creation steps see the whole tree as it now is.
    std::vector<SceneObject*>& order = w.order;
    std::vector<SceneObject*>& stack = w.stack;
    std::vector<std::weak_ptr<SceneObject>>& keep = w.keep;
    order.clear();
    stack.clear();
    keep.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy_) continue;
        order.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto* o : order) keep.push_back(o->weak_from_this());
    for (size_t i = 0; i < order.size(); ++i) {
        if (keep[i].expired()) continue;
        SceneObject* o = order[i];
        if (o->awoken_ || !o->activeInHierarchy_ || o->destroyPending_) continue;
        o->awoken_ = true;
        // Components added by a creation step run their own at once (addComponent).
        size_t n = o->components_.size();
        for (size_t k = 0; k < n && k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (c->awoken_) continue;
            c->awoken_ = true;
            registerComponent(c);
            c->awake();
        }
    }
    keep.clear();  // holds no object past the call
}

void Scene::goLive() {
    live_ = true;
    for (auto& o : objects_)
        if (!o->parent_) o->refreshActive(true);
    std::vector<std::weak_ptr<SceneObject>> snapshot;
    for (auto& o : objects_)
        if (!o->parent_) snapshot.push_back(o);
    for (auto& w : snapshot)
        if (auto o = w.lock()) awakeTree(o.get());
}

void Scene::adoptTree(const std::shared_ptr<SceneObject>& root,
                      std::vector<std::shared_ptr<SceneObject>>& owned) {
    (void)root;
    for (auto& o : owned) {
        o->isTemplate_ = false;
        adopt(o);
    }
}

SceneObject* Scene::instantiate(const SceneObject& original) {
    return instantiate(original, original.position(), original.rotation(), nullptr);
}

SceneObject* Scene::instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                SceneObject* parent) {
    std::vector<std::shared_ptr<SceneObject>> owned;
    auto root = cloneTree(original, this, owned);
    adoptTree(root, owned);
    SceneObject* r = root.get();
    if (parent) {
        r->parent_ = parent;
        parent->addChild(r);
    }
    r->setPosition(position);
    r->setRotation(rotation);
    r->refreshActive(parent ? parent->activeInHierarchy_ : true);
    if (live_) awakeTree(r);
    return r;
}

void Scene::destroy(SceneObject* o, float delay) {
    if (!o || o->isTemplate_ || o->scene_ != this) return;
    destroys_.push_back({o->weak_from_this(), engine_->time() + std::max(0.0f, delay)});
}

void Scene::completeDestroys(double now) {
    if (destroys_.empty()) return;
    auto due = [now](const PendingDestroy& d) { return d.at <= now + 1e-6; };
    // Removals waiting for their time cost a frame nothing until one is due.
    if (std::none_of(destroys_.begin(), destroys_.end(), due)) return;
    std::vector<SceneObject*> doomed;
    std::vector<PendingDestroy> later;
    std::vector<PendingDestroy> current;
    current.swap(destroys_);
    for (auto& d : current) {
        if (d.o.expired()) continue;
        if (!due(d)) { later.push_back(d); continue; }
        auto o = d.o.lock();
        if (o->destroyPending_) continue;
        std::vector<SceneObject*> stack{o.get()};
        while (!stack.empty()) {
            SceneObject* x = stack.back();
            stack.pop_back();
            if (x->destroyPending_) continue;
            x->destroyPending_ = true;
            doomed.push_back(x);
            for (auto* c : x->children_) stack.push_back(c);
        }
    }
    // Destroys requested by onDestroy handlers wait for the next frame.
    for (auto& d : destroys_) later.push_back(d);
    destroys_.swap(later);
    if (doomed.empty()) return;
    RoutineScheduler& routines = engine_->routines();
    routines.endOwnedByDestroyed();
    size_t startedHere = routines.size();
    for (auto* x : doomed)
        for (auto& c : x->components_)
            if (c->awoken_ && !c->dead_) c->onDestroy();
    // What the handlers started for objects going now ends with them.
    if (routines.size() > startedHere) routines.endOwnedByDestroyed(startedHere);
    for (auto* x : doomed) {
        for (auto& c : x->components_) c->dead_ = true;
        if (x->parent_ && !x->parent_->destroyPending_) x->parent_->removeChild(x);
    }
    auto deadComp = [](Component* c) { return c->dead_; };
    updaters_.erase(std::remove_if(updaters_.begin(), updaters_.end(), deadComp), updaters_.end());
    lateUpdaters_.erase(std::remove_if(lateUpdaters_.begin(), lateUpdaters_.end(), deadComp), lateUpdaters_.end());
    toStart_.erase(std::remove_if(toStart_.begin(), toStart_.end(), deadComp), toStart_.end());
    size_t colliderCount = colliders_.size();
    colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                    [](Collider* c) { return static_cast<Component*>(c)->dead_; }),
                     colliders_.end());
    if (colliders_.size() != colliderCount) colliderVersion_ = nextColliderVersion();
    // Dropping the last owner frees the objects; references then read as empty.
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::shared_ptr<SceneObject>& o) { return o->destroyPending_; }),
                   objects_.end());
}

void Scene::runStarts() {
    if (toStart_.empty()) return;
    // Two buffers taking turns: components waiting to be enabled stay listed
    // every frame, and a steady frame must not allocate for them.
    std::vector<Component*>& batch = startBatch_;
    batch.swap(toStart_);
    size_t kept = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        Component* c = batch[i];
        if (c->dead_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) { batch[kept++] = c; continue; }
        c->started_ = true;
        c->start();
    }
    batch.resize(kept);
    // Components that were registered during these starts wait after them.
    batch.insert(batch.end(), toStart_.begin(), toStart_.end());
    toStart_.clear();
    toStart_.swap(batch);
}

void Scene::runUpdates() {
    size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (c->started_ && c->enabled && c->object_->activeInHierarchy_ && !c->dead_) c->update();
    }
}

void Scene::runLateUpdates() {
    size_t n = lateUpdaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateUpdaters_[i];
        if (c->started_ && c->enabled && c->object_->activeInHierarchy_ && !c->dead_) c->lateUpdate();
    }
}

void Scene::runDrag(SceneObject* target) {
    if (!target || !target->activeInHierarchy_) return;
    std::vector<Component*> comps;
    for (auto& c : target->components_) comps.push_back(c.get());
    for (auto* c : comps)
        if (c->started_ && c->enabled) c->onDrag();
}

SceneObject* Scene::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name == name && o->activeInHierarchy_) return o.get();
    return nullptr;
}

SceneObject* Scene::findPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& o : objects_)
        if (!o->parent_ && o->name == first) {
            if (rest.empty()) return o.get();
            if (auto* f = o->findChild(rest)) return f;
        }
    return nullptr;
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy_) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy_) out.push_back(o.get());
    return out;
}

std::vector<Component*> Scene::findComponents(std::string_view typeName) const {
    std::vector<Component*> out;
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->type().name == typeName) out.push_back(c.get());
    return out;
}

const SceneObject* Scene::findTemplate(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- cloning

namespace {

void cloneInto(const SceneObject& src, const std::shared_ptr<SceneObject>& dst, Scene* scene,
               std::vector<std::shared_ptr<SceneObject>>& owned,
               std::unordered_map<const SceneObject*, SceneObject*>& map);

}  // namespace

namespace {

void cloneInto(const SceneObject& src, const std::shared_ptr<SceneObject>& dst, Scene* scene,
               std::vector<std::shared_ptr<SceneObject>>& owned,
               std::unordered_map<const SceneObject*, SceneObject*>& map) {
    SceneBuilder::copyObject(src, *dst);
    map[&src] = dst.get();
    for (auto* child : src.children()) {
        auto c = std::make_shared<SceneObject>(child->name, scene);
        owned.push_back(c);
        SceneBuilder::link(*dst, *c);
        cloneInto(*child, c, scene, owned, map);
    }
}

// The copy of each object and component of the copied tree.
class CopyMap final : public ReferenceMap {
public:
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    SceneObject* copyOf(const SceneObject* o) const override {
        auto it = objects.find(o);
        return it == objects.end() ? nullptr : it->second;
    }
    Component* copyOf(const Component* c) const override {
        if (!c || !c->object()) return nullptr;
        SceneObject* o = copyOf(c->object());
        if (!o) return nullptr;
        const auto& from = c->object()->components();
        for (size_t i = 0; i < from.size(); ++i)
            if (from[i].get() == c) return o->components()[i].get();
        return nullptr;
    }
};

}  // namespace

std::shared_ptr<SceneObject> cloneTree(const SceneObject& original, Scene* scene,
                                       std::vector<std::shared_ptr<SceneObject>>& owned) {
    CopyMap map;
    auto root = std::make_shared<SceneObject>(original.name, scene);
    owned.push_back(root);
    cloneInto(original, root, scene, owned, map.objects);
    for (auto& o : owned)
        for (auto& c : o->components())
            for (auto& f : c->type().fields)
                if (f.remap) f.remap(f.address(*c), map);
    return root;
}

} // namespace dw
