#pragma once
// References a script field can hold: scene objects, components, templates and
// handler bindings. All read as empty once what they name is gone.
#include <memory>
#include <string>

namespace dw {

class Component;
class SceneObject;

// A weak reference to a scene object: reads as empty once the object is gone.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(SceneObject* o);  // NOLINT: references are made from objects freely
    SceneObject* get() const { return (p_ && !w_.expired()) ? p_ : nullptr; }
    SceneObject* operator->() const { return get(); }
    SceneObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjRef& o) const { return get() == o.get(); }
    bool operator==(const SceneObject* o) const { return get() == o; }
private:
    std::weak_ptr<SceneObject> w_;
    SceneObject* p_ = nullptr;
};

// A reference to a component of type T on some object.
struct ComponentRefBase {
    Component* comp = nullptr;
    std::weak_ptr<SceneObject> owner;
    Component* getBase() const { return (comp && !owner.expired()) ? comp : nullptr; }
    void set(Component* c);
};
template <class T> struct Ref : ComponentRefBase {
    T* get() const { return static_cast<T*>(getBase()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

// A reference to a template (an object tree kept outside the scene, to be copied).
struct TemplateRef {
    std::shared_ptr<SceneObject> root;
    std::string name;
    const SceneObject* get() const { return root.get(); }
    explicit operator bool() const { return root != nullptr; }
};

// A button's or event's binding: call `method` on the object `target`.
struct HandlerBinding {
    ObjRef target;
    std::string method;
};

} // namespace dw
