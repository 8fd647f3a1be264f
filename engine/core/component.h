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

#include "engine/data/field_codec.h"
#include "engine/core/math.h"
#include "engine/core/objref.h"
#include "engine/core/routine.h"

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

// ---------------------------------------------------------------- registry

// One registered field: where it lives in a component and its type's codec.
struct FieldInfo {
    std::string name;
    // A required field must be given in the scene file, and a reference must not be empty.
    bool required = false;
    std::function<void*(Component&)> address;
    std::string (*kindName)() = nullptr;
    void (*read)(const Json& v, void* value, FieldReader& r) = nullptr;
    void (*write)(const void* value, Json& out) = nullptr;
    void (*remap)(void* value, const ReferenceMap& m) = nullptr;  // null: holds no reference
    bool (*empty)(const void* value) = nullptr;                   // null: not a single reference
    const void* typeId = nullptr;

    // What a scene file must give, e.g. "[x, y]".
    std::string kind() const { return kindName(); }
    // The value when the field is of type F, else null.
    template <class F> F* as(Component& c) const;
    template <class F> const F* as(const Component& c) const { return as<F>(const_cast<Component&>(c)); }
    bool emptyReference(Component& c) const { return empty && empty(address(c)); }
};

namespace detail {
template <class F> struct FieldTypeId { static constexpr char id = 0; };
}
template <class F> F* FieldInfo::as(Component& c) const {
    return typeId == &detail::FieldTypeId<F>::id ? static_cast<F*>(address(c)) : nullptr;
}

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
    bool hasUpdate = false;
    bool hasLateUpdate = false;

    const FieldInfo* field(std::string_view n) const;
    const std::function<void(Component&)>* method(std::string_view n) const;
};

// Handed to T::describe(ScriptInfo<T>&) once, on the first use of the type.
// Scripts register with the macros below, which take each member's name from
// the member itself: DW_FIELDS(s, onda, score), DW_REQUIRED(s, casa),
// DW_METHODS(s, chamarCura).
template <class T> class ScriptInfo {
public:
    using Owner = T;
    explicit ScriptInfo(ComponentType& t) : t_(t) {}
    template <class Base> void inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        const ComponentType& b = typeOf<Base>();
        for (auto& f : b.fields) t_.fields.push_back(f);
        for (auto& [n, m] : b.methods) t_.methods[n] = m;
    }
    // Registers `member` as the field `name`; registering a name again replaces it.
    template <class F, class B> FieldInfo& field(std::string name, F B::*member);
    template <class B> void method(std::string name, void (B::*fn)()) {
        static_assert(std::is_base_of_v<B, T>);
        t_.methods[std::move(name)] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    }

private:
    ComponentType& t_;
};

template <class T> template <class F, class B> FieldInfo& ScriptInfo<T>::field(std::string name, F B::*member) {
    static_assert(std::is_base_of_v<B, T>);
    using Codec = FieldCodec<F>;
    FieldInfo f;
    f.name = std::move(name);
    f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    f.kindName = &Codec::kind;
    f.read = [](const Json& v, void* p, FieldReader& r) { Codec::read(v, *static_cast<F*>(p), r); };
    f.write = [](const void* p, Json& out) { Codec::write(*static_cast<const F*>(p), out); };
    if constexpr (Remappable<F>)
        f.remap = [](void* p, const ReferenceMap& m) { Codec::remap(*static_cast<F*>(p), m); };
    if constexpr (requires(const F& v) { Codec::empty(v); })
        f.empty = [](const void* p) { return Codec::empty(*static_cast<const F*>(p)); };
    f.typeId = &detail::FieldTypeId<F>::id;
    for (auto& existing : t_.fields)
        if (existing.name == f.name) {
            existing = std::move(f);
            return existing;
        }
    t_.fields.push_back(std::move(f));
    return t_.fields.back();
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
template <class T>
concept HasDescribe = requires(ScriptInfo<T>& s) { T::describe(s); };

template <class T> const ComponentType& typeNamed(const char* name) {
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
        if constexpr (HasDescribe<T>) T::describe(info);
        return ct;
    }();
    return *t;
}
}  // namespace detail

// What DW_COMPONENT declares: the scene-file name of exactly this class.
template <class T> struct ComponentName { const char* name; };

template <class T> const ComponentType& typeOf() {
    static_assert(std::is_same_v<decltype(dwComponentName(static_cast<T*>(nullptr))), ComponentName<T>>,
                  "each component class names itself with DW_COMPONENT(Name) in its body");
    return detail::typeNamed<T>(dwComponentName(static_cast<T*>(nullptr)).name);
}

}  // namespace dw

// In a component's class body: its scene-file name is the class's own name.
// DW_REGISTER(T) in the .cpp makes the name known to scene files.
#define DW_COMPONENT(T)                                                        \
    friend constexpr ::dw::ComponentName<T> dwComponentName(T*) { return {#T}; }
#define DW_CAT2(a, b) a##b
#define DW_CAT(a, b) DW_CAT2(a, b)
#define DW_REGISTER(T)                                                         \
    static const bool DW_CAT(dw_registered_, __COUNTER__) =                    \
        (::dw::ComponentRegistry::instance().add(&::dw::typeOf<T>()), true)

// Registration in describe(), each member's name written once:
//   DW_FIELDS(s, onda, score, star);   fields named after their members
//   DW_REQUIRED(s, casa, chega);       fields a scene must give (and not leave empty)
//   DW_METHODS(s, chamarCura, SAIR);   handlers buttons and messages may name
#define DW_FIELD_OF(s, m) (s).field(#m, &std::remove_reference_t<decltype(s)>::Owner::m)
#define DW_REQUIRED_OF(s, m) DW_FIELD_OF(s, m).required = true
#define DW_METHOD_OF(s, m) (s).method(#m, &std::remove_reference_t<decltype(s)>::Owner::m)
#define DW_FIELDS(s, ...) DW_FOR_EACH(DW_FIELD_OF, s, __VA_ARGS__)
#define DW_REQUIRED(s, ...) DW_FOR_EACH(DW_REQUIRED_OF, s, __VA_ARGS__)
#define DW_METHODS(s, ...) DW_FOR_EACH(DW_METHOD_OF, s, __VA_ARGS__)

// DW_FOR_EACH(m, s, a, b, c) is m(s, a); m(s, b); m(s, c) (up to 256 names).
#define DW_FOR_EACH(m, s, ...) __VA_OPT__(DW_EXPAND4(DW_FOR_EACH_STEP(m, s, __VA_ARGS__)))
#define DW_FOR_EACH_STEP(m, s, a, ...) m(s, a); __VA_OPT__(DW_FOR_EACH_AGAIN DW_PARENS(m, s, __VA_ARGS__))
#define DW_FOR_EACH_AGAIN() DW_FOR_EACH_STEP
#define DW_PARENS ()
#define DW_EXPAND4(...) DW_EXPAND3(DW_EXPAND3(DW_EXPAND3(DW_EXPAND3(__VA_ARGS__))))
#define DW_EXPAND3(...) DW_EXPAND2(DW_EXPAND2(DW_EXPAND2(DW_EXPAND2(__VA_ARGS__))))
#define DW_EXPAND2(...) DW_EXPAND1(DW_EXPAND1(DW_EXPAND1(DW_EXPAND1(__VA_ARGS__))))
#define DW_EXPAND1(...) __VA_ARGS__
