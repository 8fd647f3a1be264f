#include "engine/data/field_codec.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace dw {

NumberFit fitInt(const Json& v, int32_t& out) {
    if (!v.is_number()) return NumberFit::NotANumber;
    if (!v.is_number_integer()) return NumberFit::NotAnInteger;
    // An unsigned value read as signed would wrap (2^64 - 1 is -1): compare first.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) return NumberFit::OutOfRange;
    } else {
        int64_t n = v.get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) return NumberFit::OutOfRange;
    }
    out = static_cast<int32_t>(v.get<int64_t>());
    return NumberFit::Ok;
}

NumberFit fitFloat(const Json& v, float& out) {
    if (!v.is_number()) return NumberFit::NotANumber;
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d)) return NumberFit::NotFinite;
        if (std::fabs(d) > static_cast<double>(FLT_MAX)) return NumberFit::OutOfRange;
    }
    out = v.get<float>();  // integers of any size fit a float's range
    return NumberFit::Ok;
}

namespace {

// A number for a field, or the failure naming what is wrong with it.
template <class N> N number(const Json& v, FieldReader& r, NumberFit (*fit)(const Json&, N&), const char* type) {
    N out{};
    const NumberFit fits = fit(v, out);
    if (fits == NumberFit::Ok) return out;
    if (fits == NumberFit::NotFinite) r.fail("expected a finite number");
    if (fits == NumberFit::OutOfRange) r.fail(v.dump() + " does not fit " + type);
    r.expected();
    std::abort();  // never reached: the reader throws (g++ does not trust noreturn on a virtual call)
}
float readFloat(const Json& v, FieldReader& r) { return number<float>(v, r, fitFloat, "a 32-bit float"); }

// [a, b, ...] of `min` to `max` numbers.
size_t readNumbers(const Json& v, FieldReader& r, size_t min, size_t max, float* out) {
    if (!v.is_array() || v.size() < min || v.size() > max) r.expected();
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) r.expected();
        out[i] = readFloat(v[i], r);
    }
    return v.size();
}

}  // namespace

void FieldCodec<int>::read(const Json& v, int& out, FieldReader& r) {
    out = number<int32_t>(v, r, fitInt, "a 32-bit integer");
}
void FieldCodec<int>::write(const int& v, Json& out) { out = v; }

void FieldCodec<float>::read(const Json& v, float& out, FieldReader& r) { out = readFloat(v, r); }
void FieldCodec<float>::write(const float& v, Json& out) { out = v; }

void FieldCodec<bool>::read(const Json& v, bool& out, FieldReader& r) {
    if (!v.is_boolean()) r.expected();
    out = v.get<bool>();
}
void FieldCodec<bool>::write(const bool& v, Json& out) { out = v; }

void FieldCodec<std::string>::read(const Json& v, std::string& out, FieldReader& r) {
    if (!v.is_string()) r.expected();
    out = v.get<std::string>();
}
void FieldCodec<std::string>::write(const std::string& v, Json& out) { out = v; }

void FieldCodec<Vec2>::read(const Json& v, Vec2& out, FieldReader& r) {
    float n[2];
    readNumbers(v, r, 2, 2, n);
    out = {n[0], n[1]};
}
void FieldCodec<Vec2>::write(const Vec2& v, Json& out) { out = Json::array({v.x, v.y}); }

void FieldCodec<Vec3>::read(const Json& v, Vec3& out, FieldReader& r) {
    float n[3];
    readNumbers(v, r, 3, 3, n);
    out = {n[0], n[1], n[2]};
}
void FieldCodec<Vec3>::write(const Vec3& v, Json& out) { out = Json::array({v.x, v.y, v.z}); }

void FieldCodec<Rect>::read(const Json& v, Rect& out, FieldReader& r) {
    float n[4];
    readNumbers(v, r, 4, 4, n);
    out = {n[0], n[1], n[2], n[3]};
}
void FieldCodec<Rect>::write(const Rect& v, Json& out) { out = Json::array({v.x, v.y, v.w, v.h}); }

void FieldCodec<Color>::read(const Json& v, Color& out, FieldReader& r) {
    float n[4] = {0, 0, 0, 1};
    readNumbers(v, r, 3, 4, n);
    out = {n[0], n[1], n[2], n[3]};
}
void FieldCodec<Color>::write(const Color& v, Json& out) { out = Json::array({v.r, v.g, v.b, v.a}); }

static void writePath(const SceneObject* o, Json& out) { out = o ? Json(o->path()) : Json(nullptr); }

void FieldCodec<ObjRef>::read(const Json& v, ObjRef& out, FieldReader& r) { out = ObjRef(r.object(v)); }
void FieldCodec<ObjRef>::write(const ObjRef& v, Json& out) { writePath(v.get(), out); }
void FieldCodec<ObjRef>::remap(ObjRef& v, const ReferenceMap& m) {
    if (SceneObject* copy = m.copyOf(v.get())) v = ObjRef(copy);
}

void FieldCodec<TemplateRef>::read(const Json& v, TemplateRef& out, FieldReader& r) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) r.expected();
    out = r.templateNamed(v.get<std::string>());
}
void FieldCodec<TemplateRef>::write(const TemplateRef& v, Json& out) { out = v.name; }

void FieldCodec<HandlerBinding>::read(const Json& v, HandlerBinding& out, FieldReader& r) {
    if (!v.is_object()) r.expected();
    auto target = v.find("target"), method = v.find("method");
    if (target == v.end() || method == v.end() || !method->is_string()) r.expected();
    SceneObject* o = r.object(*target);
    std::string m = method->get<std::string>();
    bool has = false;
    if (o)
        for (auto& c : o->components())
            if (c->type().method(m)) has = true;
    if (!has) r.fail("no handler '" + m + "' on '" + (o ? o->path() : std::string("?")) + "'");
    out = HandlerBinding{ObjRef(o), m};
}
void FieldCodec<HandlerBinding>::write(const HandlerBinding& v, Json& out) {
    Json target;
    writePath(v.target.get(), target);
    out = Json{{"target", target}, {"method", v.method}};
}
void FieldCodec<HandlerBinding>::remap(HandlerBinding& v, const ReferenceMap& m) {
    FieldCodec<ObjRef>::remap(v.target, m);
}

namespace codec {

std::string componentKind(const ComponentType& t, bool plural) {
    return plural ? "paths of objects with a " + t.name : "path of an object with a " + t.name;
}

void readComponent(const Json& v, ComponentRefBase& out, Component* (*find)(const SceneObject&),
                   const ComponentType& t, FieldReader& r) {
    SceneObject* o = r.object(v);
    out.set(nullptr);
    if (!o) return;
    Component* c = find(*o);
    if (!c) r.fail("'" + o->path() + "' has no " + t.name);
    out.set(c);
}

void writeComponent(const ComponentRefBase& v, Json& out) {
    Component* c = v.getBase();
    writePath(c ? c->object() : nullptr, out);
}

void remapComponent(ComponentRefBase& v, const ReferenceMap& m) {
    if (Component* copy = m.copyOf(v.getBase())) v.set(copy);
}

std::string enumKind(std::span<const std::string_view> names) {
    std::string out = "one of";
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : " \"") + std::string(names[i]) + "\"";
    return out;
}

int readEnum(const Json& v, std::span<const std::string_view> names, FieldReader& r) {
    if (!v.is_string()) r.expected();
    const std::string& s = v.get_ref<const std::string&>();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return static_cast<int>(i);
    r.fail("'" + s + "' is not " + enumKind(names));
    std::abort();  // never reached, as above
}

void writeEnum(int value, std::span<const std::string_view> names, Json& out) {
    if (value >= 0 && static_cast<size_t>(value) < names.size()) out = std::string(names[static_cast<size_t>(value)]);
    else out = value;
}

size_t listSize(const Json& v, FieldReader& r) {
    if (!v.is_array()) r.expected();
    return v.size();
}
const Json& item(const Json& v, size_t i) { return v[i]; }
void makeList(Json& out, size_t n) {
    out = Json::array();
    out.get_ref<Json::array_t&>().resize(n);
}
Json& item(Json& out, size_t i) { return out[i]; }

}  // namespace codec

} // namespace dw
