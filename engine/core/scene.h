#pragma once
// A running scene: its objects in creation order, its templates, and the lists
// the frame loop walks.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

namespace dw {

class Engine;
class Collider;

class Scene {
public:
    Scene(std::string name, Engine* engine) : name_(std::move(name)), engine_(engine) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }

    // A new empty object (active), at the root or under `parent`. Its components'
    // creation steps run as they are added, once the scene is live.
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr);
    // A copy of `original` (a template or a live object) and all below it, placed
    // at a world position and rotation; references inside the copied tree point
    // into the copy. Creation steps run before this returns.
    SceneObject* instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    SceneObject* instantiate(const SceneObject& original);
    // Removal is completed at the end of the frame (after `delay` seconds of game
    // time when given); until then the object stays usable.
    void destroy(SceneObject* o, float delay = 0.0f);

    // The first active object with this name (any depth).
    SceneObject* find(std::string_view name) const;
    // An object by its "Root/Child" path, active or not.
    SceneObject* findPath(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // Every component of a type by scene-file name, active or not, in creation order.
    std::vector<Component*> findComponents(std::string_view typeName) const;
    template <class T> std::vector<T*> findComponentsOf(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (includeInactive || o->activeInHierarchy())
                for (auto* t : o->getComponents<T>()) out.push_back(t);
        return out;
    }
    template <class T> T* findComponentOf() const {
        for (auto& o : objects_)
            if (o->activeInHierarchy())
                if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }

    // The objects without a parent, in creation order, read in place (no copy):
    // valid until an object is added or removed.
    class Roots {
    public:
        using List = std::vector<std::shared_ptr<SceneObject>>;
        class iterator {
        public:
            iterator(List::const_iterator at, List::const_iterator end) : at_(at), end_(end) { skip(); }
            SceneObject* operator*() const { return at_->get(); }
            iterator& operator++() {
                ++at_;
                skip();
                return *this;
            }
            bool operator!=(const iterator& o) const { return at_ != o.at_; }
            bool operator==(const iterator& o) const { return at_ == o.at_; }

        private:
            void skip() {
                while (at_ != end_ && (*at_)->parent()) ++at_;
            }
            List::const_iterator at_, end_;
        };
        explicit Roots(const List& l) : list_(l) {}
        iterator begin() const { return {list_.begin(), list_.end()}; }
        iterator end() const { return {list_.end(), list_.end()}; }

    private:
        const List& list_;
    };
    Roots roots() const { return Roots(objects_); }
    const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }
    const SceneObject* findTemplate(std::string_view name) const;
    const std::unordered_map<std::string, std::shared_ptr<SceneObject>>& templates() const { return templates_; }

    // --- used by the frame loop and the loader
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void runDrag(SceneObject* target);
    // Completes destroys that are due; returns the objects removed.
    void completeDestroys(double now);
    void goLive();   // creation steps of every active object; called once after loading
    bool live() const { return live_; }
    void awakeTree(SceneObject* root);
    void registerComponent(Component* c);
    const std::vector<Collider*>& colliders() const { return colliders_; }
    // Changes whenever a collider joins or leaves the list (unique across scenes).
    uint64_t colliderVersion() const { return colliderVersion_; }

private:
    friend class SceneBuilder;
    friend class SceneObject;
    SceneObject* adopt(std::shared_ptr<SceneObject> o);
    void adoptTree(const std::shared_ptr<SceneObject>& root,
                   std::vector<std::shared_ptr<SceneObject>>& owned);

    std::string name_;
    Engine* engine_;
    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::unordered_map<std::string, std::shared_ptr<SceneObject>> templates_;
    std::vector<std::shared_ptr<SceneObject>> templateObjects_;  // owners of every object of every template
    std::vector<Component*> updaters_, lateUpdaters_, toStart_;
    std::vector<Component*> startBatch_;  // runStarts' second buffer
    struct AwakeScratch {
        std::vector<SceneObject*> order, stack;
        std::vector<std::weak_ptr<SceneObject>> keep;
    };
    AwakeScratch awakeScratch_;
    int awakeDepth_ = 0;
    std::vector<Collider*> colliders_;
    uint64_t colliderVersion_ = nextColliderVersion();
    static uint64_t nextColliderVersion() {
        static std::atomic<uint64_t> n{0};  // engines may run on threads of their own
        return ++n;
    }
    struct PendingDestroy { std::weak_ptr<SceneObject> o; double at; };
    std::vector<PendingDestroy> destroys_;
    bool live_ = false;
    bool compactUpdaters_ = false;
};

// Deep copy of an object tree with references remapped into the copy.
std::shared_ptr<SceneObject> cloneTree(const SceneObject& original, Scene* scene,
                                       std::vector<std::shared_ptr<SceneObject>>& owned);

} // namespace dw
