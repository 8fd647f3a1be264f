#pragma once
#include <memory>

namespace dw {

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

} // namespace dw
