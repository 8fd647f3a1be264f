#pragma once
// Components and scripts: what the engine calls, and how a script tells the
// scene loader about its fields and handlers.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/objref.h"
#include "engine/routine.h"

namespace dw {

class Collider;
class Engine;
class Input;
class Log;
class Random;
class Scene;
class SceneObject;
class SettingsStore;
struct ComponentType;

class Component {
public:
    virtual ~Component() = default;

    // Handlers, at the moments the frame loop names (see engine.h).
    virtual void awake() {}        // creation
    virtual void start() {}        // just before the first update
    virtual void update() {}       // each frame
    virtual void lateUpdate() {}   // after every update of the frame
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onDrag() {}       // each frame while the pointer drags the object
    virtual void onDestroy() {}

    bool enabled = true;

    SceneObject* object() const { return object_; }
    const ComponentType& type() const { return *type_; }
    Engine& engine() const;
    Scene& scene() const;
    bool isActiveAndEnabled() const;

    // --- conveniences for scripts
    SettingsStore& store() const;
    Input& input() const;
    Log& log() const;
    Random& random() const;
    float deltaTime() const;
    // Starts a routine owned by this component's object; it runs to its first wait now.
    void startRoutine(Routine r);
    void loadScene(const std::string& name) const;
    SceneObject* instantiate(const SceneObject& original, Vec3 position, Quat rotation) const;
    void destroy(SceneObject* o, float delay = 0.0f) const;

private:
    friend class Scene;
    friend class SceneObject;
    friend class SceneBuilder;
    friend struct ComponentType;
    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool dead_ = false;
};

// Game scripts derive from Script; engine components derive from Component directly.
class Script : public Component {};

// ---------------------------------------------------------------- references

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

// ---------------------------------------------------------------- registry

enum class FieldKind {
    Int, Float, Bool, String, Vec3, Color,
    Object, ObjectList, Component, ComponentList, Template, TemplateList,
    StringList, IntList, FloatList, Vec3List, Bindings
};
const char* fieldKindName(FieldKind k);

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<void*(Component&)> address;
    // For component references: the component of the wanted type on an object.
    std::function<Component*(const SceneObject&)> findComponent;
    std::string componentTypeName;
    // A required field must be given in the scene file, and a reference must not be empty.
    bool required = false;
    // For component reference lists: the list's size, an element by index, and resize.
    std::function<size_t(Component&)> listSize;
    std::function<ComponentRefBase&(Component&, size_t)> listAt;
    std::function<void(Component&, size_t)> listResize;
};

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    std::vector<std::string> unknownRequired;  // a registration mistake, reported by the loader

    const FieldInfo* field(std::string_view n) const;
    const std::function<void(Component&)>* method(std::string_view n) const;
};

template <class F> struct FieldKindOf;
template <> struct FieldKindOf<int> { static constexpr FieldKind value = FieldKind::Int; };
template <> struct FieldKindOf<float> { static constexpr FieldKind value = FieldKind::Float; };
template <> struct FieldKindOf<bool> { static constexpr FieldKind value = FieldKind::Bool; };
template <> struct FieldKindOf<std::string> { static constexpr FieldKind value = FieldKind::String; };
template <> struct FieldKindOf<Vec3> { static constexpr FieldKind value = FieldKind::Vec3; };
template <> struct FieldKindOf<Color> { static constexpr FieldKind value = FieldKind::Color; };
template <> struct FieldKindOf<ObjRef> { static constexpr FieldKind value = FieldKind::Object; };
template <> struct FieldKindOf<std::vector<ObjRef>> { static constexpr FieldKind value = FieldKind::ObjectList; };
template <> struct FieldKindOf<TemplateRef> { static constexpr FieldKind value = FieldKind::Template; };
template <> struct FieldKindOf<std::vector<TemplateRef>> { static constexpr FieldKind value = FieldKind::TemplateList; };
template <> struct FieldKindOf<std::vector<std::string>> { static constexpr FieldKind value = FieldKind::StringList; };
template <> struct FieldKindOf<std::vector<int>> { static constexpr FieldKind value = FieldKind::IntList; };
template <> struct FieldKindOf<std::vector<float>> { static constexpr FieldKind value = FieldKind::FloatList; };
template <> struct FieldKindOf<std::vector<Vec3>> { static constexpr FieldKind value = FieldKind::Vec3List; };
template <> struct FieldKindOf<std::vector<HandlerBinding>> { static constexpr FieldKind value = FieldKind::Bindings; };

template <class T> struct IsRef : std::false_type {};
template <class C> struct IsRef<Ref<C>> : std::true_type { using type = C; };
template <class T> struct IsRefList : std::false_type {};
template <class C> struct IsRefList<std::vector<Ref<C>>> : std::true_type { using type = C; };

template <class T> const ComponentType& typeOf();
namespace detail {
template <class C> Component* findComponentOf(const SceneObject& o);  // defined in object.h
}

// Handed to T::describe(ScriptInfo<T>&) once, on the first use of the type.
template <class T> class ScriptInfo {
public:
    explicit ScriptInfo(ComponentType& t) : t_(t) {}
    template <class Base> void inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        const ComponentType& b = typeOf<Base>();
        for (auto& f : b.fields) t_.fields.push_back(f);
        for (auto& [n, m] : b.methods) t_.methods[n] = m;
    }
    template <class F> void field(std::string name, F T::*member);
    // Fields the script cannot work without: a scene that leaves one out (or
    // empty) fails to load with a message naming it.
    void require(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            bool found = false;
            for (auto& f : t_.fields)
                if (f.name == n) { f.required = true; found = true; }
            if (!found) t_.unknownRequired.push_back(n);
        }
    }
    void method(std::string name, void (T::*fn)()) {
        t_.methods[std::move(name)] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    }
private:
    ComponentType& t_;
};

template <class T> template <class F> void ScriptInfo<T>::field(std::string name, F T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    if constexpr (IsRef<F>::value) {
        using C = typename IsRef<F>::type;
        f.kind = FieldKind::Component;
        f.componentTypeName = typeOf<C>().name;
        f.findComponent = [](const SceneObject& o) -> Component* { return detail::findComponentOf<C>(o); };
    } else if constexpr (IsRefList<F>::value) {
        using C = typename IsRefList<F>::type;
        f.kind = FieldKind::ComponentList;
        f.componentTypeName = typeOf<C>().name;
        f.findComponent = [](const SceneObject& o) -> Component* { return detail::findComponentOf<C>(o); };
        f.listSize = [member](Component& c) { return (static_cast<T&>(c).*member).size(); };
        f.listAt = [member](Component& c, size_t i) -> ComponentRefBase& { return (static_cast<T&>(c).*member)[i]; };
        f.listResize = [member](Component& c, size_t n) { (static_cast<T&>(c).*member).resize(n); };
    } else {
        f.kind = FieldKindOf<F>::value;
    }
    for (auto& existing : t_.fields)
        if (existing.name == f.name) { existing = f; return; }
    t_.fields.push_back(std::move(f));
}

// Registry of component types by name (what scene files may name).
class ComponentRegistry {
public:
    static ComponentRegistry& instance();
    void add(const ComponentType* t);
    const ComponentType* find(std::string_view name) const;
    std::vector<std::string> names() const;
private:
    std::map<std::string, const ComponentType*, std::less<>> types_;
};

namespace detail {
template <class T, class = void> struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::describe(std::declval<ScriptInfo<T>&>()))>> : std::true_type {};
template <class T> struct TypeName;
}  // namespace detail

template <class T> const ComponentType& typeOfNamed(const char* name) {
    static ComponentType* t = [name] {
        auto* ct = new ComponentType;
        ct->name = name;
        ct->create = [] { return std::unique_ptr<Component>(new T()); };
        static_assert(std::is_copy_constructible_v<T>, "components are copied when templates are");
        ct->clone = [](const Component& c) {
            return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
        };
        ct->hasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
        ct->hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
        ScriptInfo<T> info(*ct);
        if constexpr (detail::HasDescribe<T>::value) T::describe(info);
        return ct;
    }();
    return *t;
}

}  // namespace dw

// Declares the scene-file name of a component type; put it in the class's header
// after the class. DW_REGISTER in the .cpp makes the name known to scene files.
#define DW_COMPONENT(T)                                                        \
    template <> inline const ::dw::ComponentType& dw::typeOf<T>() {           \
        return ::dw::typeOfNamed<T>(#T);                                       \
    }
#define DW_COMPONENT_NAMED(T, NAME)                                            \
    template <> inline const ::dw::ComponentType& dw::typeOf<T>() {           \
        return ::dw::typeOfNamed<T>(NAME);                                     \
    }
#define DW_CAT2(a, b) a##b
#define DW_CAT(a, b) DW_CAT2(a, b)
#define DW_REGISTER(T)                                                         \
    static const bool DW_CAT(dw_registered_, __COUNTER__) =                    \
        (::dw::ComponentRegistry::instance().add(&::dw::typeOf<T>()), true)
