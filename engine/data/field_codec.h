#pragma once
// Field codecs: one per type a script field may have. A codec reads a value
// from a scene file (refusing anything the type cannot hold exactly), writes it
// as JSON for the driver, names its kind for messages, and, for references,
// remaps it into a copied tree. `ScriptInfo::field` picks the codec of the
// member's type at compile time, so nothing switches over kinds.
//
// Only this header's declarations see the JSON library (json_fwd.hpp); the
// codecs that need the whole library are defined in field_codec.cpp.
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/objref.h"

namespace dw {

using Json = nlohmann::json;

class Component;
class SceneObject;
struct ComponentType;
template <class T> const ComponentType& typeOf();
namespace detail {
template <class C> Component* findComponentOf(const SceneObject& o);  // defined in object.h
}

// What a codec asks of the scene loader while it reads one field. Failures
// throw; the loader puts the file, object path, component and field in front.
class FieldReader {
public:
    // "expected " + the field's kind.
    [[noreturn]] virtual void expected() = 0;
    [[noreturn]] virtual void fail(const std::string& what) = 0;
    // The object a path names; null for null or "" (no object).
    virtual SceneObject* object(const Json& path) = 0;
    virtual TemplateRef templateNamed(const std::string& name) = 0;

protected:
    ~FieldReader() = default;
};

// Where references of a copied tree go: the copy of an object or component of
// the original, or null for one outside the copied tree (left as it was).
class ReferenceMap {
public:
    virtual SceneObject* copyOf(const SceneObject* original) const = 0;
    virtual Component* copyOf(const Component* original) const = 0;

protected:
    ~ReferenceMap() = default;
};

// A number as a field or the store keeps it, or why it cannot be kept.
enum class NumberFit { Ok, NotANumber, NotAnInteger, NotFinite, OutOfRange };
NumberFit fitInt(const Json& v, int32_t& out);
NumberFit fitFloat(const Json& v, float& out);

// The codec of a field type: kind() (and kinds() for use inside lists),
// read(), write(); references add remap() and, when single, empty(). A field
// whose type has no codec does not compile.
template <class F> struct FieldCodec;

#define DW_FIELD_CODEC(Type, Kind, Kinds)                                      \
    template <> struct FieldCodec<Type> {                                      \
        static std::string kind() { return Kind; }                             \
        static std::string kinds() { return Kinds; }                           \
        static void read(const Json& v, Type& out, FieldReader& r);            \
        static void write(const Type& v, Json& out);                           \
    }
DW_FIELD_CODEC(int, "integer", "integers");
DW_FIELD_CODEC(float, "number", "numbers");
DW_FIELD_CODEC(bool, "true or false", "true or false values");
DW_FIELD_CODEC(std::string, "text", "texts");
DW_FIELD_CODEC(Vec2, "[x, y]", "[x, y]");
DW_FIELD_CODEC(Vec3, "[x, y, z]", "[x, y, z]");
DW_FIELD_CODEC(Rect, "[x, y, width, height]", "[x, y, width, height]");
DW_FIELD_CODEC(Color, "[r, g, b] or [r, g, b, a]", "[r, g, b] or [r, g, b, a]");
#undef DW_FIELD_CODEC

template <> struct FieldCodec<ObjRef> {
    static std::string kind() { return "object path"; }
    static std::string kinds() { return "object paths"; }
    static void read(const Json& v, ObjRef& out, FieldReader& r);
    static void write(const ObjRef& v, Json& out);
    static void remap(ObjRef& v, const ReferenceMap& m);
    static bool empty(const ObjRef& v) { return !v; }
};

template <> struct FieldCodec<TemplateRef> {
    static std::string kind() { return "template name"; }
    static std::string kinds() { return "template names"; }
    static void read(const Json& v, TemplateRef& out, FieldReader& r);
    static void write(const TemplateRef& v, Json& out);
    static bool empty(const TemplateRef& v) { return !v; }
};

template <> struct FieldCodec<HandlerBinding> {
    static std::string kind() { return "{\"target\": path, \"method\": name}"; }
    static std::string kinds() { return kind(); }
    static void read(const Json& v, HandlerBinding& out, FieldReader& r);
    static void write(const HandlerBinding& v, Json& out);
    static void remap(HandlerBinding& v, const ReferenceMap& m);
};

// Component references: what depends on the component's type is passed in.
namespace codec {
std::string componentKind(const ComponentType& t, bool plural);
void readComponent(const Json& v, ComponentRefBase& out, Component* (*find)(const SceneObject&),
                   const ComponentType& t, FieldReader& r);
void writeComponent(const ComponentRefBase& v, Json& out);
void remapComponent(ComponentRefBase& v, const ReferenceMap& m);

// Enumerations by name.
std::string enumKind(std::span<const std::string_view> names);
int readEnum(const Json& v, std::span<const std::string_view> names, FieldReader& r);
void writeEnum(int value, std::span<const std::string_view> names, Json& out);

// The few JSON operations the list codec needs.
size_t listSize(const Json& v, FieldReader& r);  // expected() unless v is a list
const Json& item(const Json& v, size_t i);
void makeList(Json& out, size_t n);
Json& item(Json& out, size_t i);
}  // namespace codec

template <class C> struct FieldCodec<Ref<C>> {
    static std::string kind() { return codec::componentKind(typeOf<C>(), false); }
    static std::string kinds() { return codec::componentKind(typeOf<C>(), true); }
    static void read(const Json& v, Ref<C>& out, FieldReader& r) {
        codec::readComponent(v, out, &detail::findComponentOf<C>, typeOf<C>(), r);
    }
    static void write(const Ref<C>& v, Json& out) { codec::writeComponent(v, out); }
    static void remap(Ref<C>& v, const ReferenceMap& m) { codec::remapComponent(v, m); }
    static bool empty(const Ref<C>& v) { return !v; }
};

// A choice written by name in scene files ("shape": "capsule"). The
// enumeration's names, in value order from 0, come from a function beside it:
//   constexpr std::array<std::string_view, 3> enumNames(ColliderShape) { return {"sphere", "box", "capsule"}; }
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enumNames(e); };

template <NamedEnum E> struct FieldCodec<E> {
    static constexpr auto names = enumNames(E{});
    static std::string kind() { return codec::enumKind(names); }
    static void read(const Json& v, E& out, FieldReader& r) { out = static_cast<E>(codec::readEnum(v, names, r)); }
    static void write(const E& v, Json& out) { codec::writeEnum(static_cast<int>(v), names, out); }
};

template <class F>
concept Remappable = requires(F& v, const ReferenceMap& m) { FieldCodec<F>::remap(v, m); };

template <class E> struct FieldCodec<std::vector<E>> {
    static std::string kind() { return "list of " + FieldCodec<E>::kinds(); }
    static void read(const Json& v, std::vector<E>& out, FieldReader& r) {
        size_t n = codec::listSize(v, r);
        out.assign(n, E{});
        for (size_t i = 0; i < n; ++i) FieldCodec<E>::read(codec::item(v, i), out[i], r);
    }
    static void write(const std::vector<E>& v, Json& out) {
        codec::makeList(out, v.size());
        for (size_t i = 0; i < v.size(); ++i) FieldCodec<E>::write(v[i], codec::item(out, i));
    }
    static void remap(std::vector<E>& v, const ReferenceMap& m)
        requires Remappable<E>
    {
        for (auto& e : v) FieldCodec<E>::remap(e, m);
    }
};

} // namespace dw
