#pragma once
// Scene objects: a named, tagged node with a transform, components and children.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/objref.h"

namespace dw {

class Component;
class Engine;
class Scene;
class SceneObject;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
    // What every frame reads of many objects (flags, parent, local transform)
    // comes first, within a cache line or two of the object's start.
    SceneObject* parent_ = nullptr;
    Vec3 localPos_;
    Quat localRot_;
    Vec3 localScale_ = Vec3::one();
    mutable bool worldStale_ = true;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when placed in a live scene
    bool isTemplate_ = false;
    bool destroyPending_ = false;
    bool awoken_ = false;
    uint32_t rayProxy_ = ~0u;  // the physics' ray grid follows this object's moves while set
    mutable Vec3 worldPos_;
    mutable Quat worldRot_;
    mutable Vec3 worldScale_ = Vec3::one();

public:
    SceneObject(std::string name, Scene* scene) : name(std::move(name)), scene_(scene) {}
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    // --- activity
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // --- transform (local values are relative to the parent)
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; moved(); }
    void setLocalRotation(Quat q) { localRot_ = q; moved(); }
    void setLocalScale(Vec3 s) { localScale_ = s; moved(); }
    Vec3 localEulerAngles() const { return localRot_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { localRot_ = Quat::euler(e); moved(); }

    // Root objects (most moving ones) answer from their local values inline.
    Vec3 position() const { return parent_ ? parentedPosition() : localPos_; }
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 world) {
        if (parent_) setParentedPosition(world);
        else { localPos_ = world; moved(); }
    }
    void setRotation(Quat world);
    // Both in one change (a body's step sets them together): a root object
    // reports the move once.
    void setPositionAndRotation(Vec3 world, Quat rotation) {
        if (parent_) {
            setParentedPosition(world);
            setRotation(rotation);
        } else {
            localPos_ = world;
            localRot_ = rotation;
            moved();
        }
    }
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void rotate(Vec3 eulerDegrees) { localRot_ = localRot_ * Quat::euler(eulerDegrees); moved(); }
    Vec3 transformPoint(Vec3 local) const;
    void worldTransform(Vec3& position, Quat& rotation, Vec3& scale) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    // --- hierarchy
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // Keeps the world position, rotation and scale unless told otherwise.
    void setParent(SceneObject* parent, bool keepWorld = true);
    // Finds a descendant by a "a/b/c" path of names.
    SceneObject* findChild(std::string_view path) const;
    std::string path() const;  // "Root/Child/Grandchild"
    bool isDescendantOf(const SceneObject* ancestor) const;

    // --- components
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    Component* getComponent(std::string_view typeName) const;
    template <class T> T* addComponent();
    Component* addComponent(std::unique_ptr<Component> c);

    // Calls the handler `method` on every component of this object and of every
    // object below it that has one (inactive objects included).
    void broadcastMessage(std::string_view method);
    // Calls `method` on the first component of this object that has it.
    bool callMethod(std::string_view method);

    Scene* scene() const { return scene_; }
    Engine& engine() const;
    bool isTemplate() const { return isTemplate_; }
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Scene;
    friend class SceneBuilder;
    friend class Physics;
    void refreshActive(bool parentActive);
    // The world transform is kept until this object or an ancestor moves. A stale
    // object's descendants are all stale too, so marking stops at the first one.
    void moved() {
        if (!worldStale_) markStale();
        else if (rayProxy_ != ~0u) reportMove();
    }
    void markStale();
    void reportMove();
    void refreshWorld() const;
    Vec3 parentedPosition() const;
    void setParentedPosition(Vec3 world);
    void addChild(SceneObject* c);
    void removeChild(SceneObject* c);

    Scene* scene_;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Activates or deactivates a referenced object; one the scene leaves out is skipped.
inline void setActive(const ObjRef& o, bool active) {
    if (SceneObject* p = o.get()) p->setActive(active);
}

} // namespace dw

#include "engine/core/component.h"

namespace dw {

template <class C> Component* detail::findComponentOf(const SceneObject& o) {
    return o.getComponent<C>();
}
template <class T> T* SceneObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}
template <class T> std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}
template <class T> T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T> std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return out;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* ch : children_)
        for (auto* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}
template <class T> T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}
template <class T> T* SceneObject::addComponent() {
    auto c = std::make_unique<T>();
    c->type_ = &typeOf<T>();
    return static_cast<T*>(addComponent(std::move(c)));
}

} // namespace dw
