#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace dw {

Engine& Component::engine() const { return object_->engine(); }
Scene& Component::scene() const { return *object_->scene(); }
bool Component::isActiveAndEnabled() const { return enabled && object_->activeInHierarchy(); }
SettingsStore& Component::store() const { return engine().store(); }
Input& Component::input() const { return engine().input(); }
Log& Component::log() const { return engine().log(); }
Random& Component::random() const { return engine().random(); }
float Component::deltaTime() const { return engine().deltaTime(); }
void Component::startRoutine(Routine r) { engine().routines().start(object_, std::move(r)); }
void Component::loadScene(const std::string& name) const { engine().requestLoad(name); }
SceneObject* Component::instantiate(const SceneObject& original, Vec3 position, Quat rotation) const {
    return scene().instantiate(original, position, rotation);
}
void Component::destroy(SceneObject* o, float delay) const {
    if (o) o->scene()->destroy(o, delay);
}

void ComponentRefBase::set(Component* c) {
    comp = c;
    owner = c && c->object() ? c->object()->weak_from_this() : std::weak_ptr<SceneObject>{};
}

const FieldInfo* ComponentType::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const std::function<void(Component&)>* ComponentType::method(std::string_view n) const {
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
}

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry r;
    return r;
}
void ComponentRegistry::add(const ComponentType* t) { types_[t->name] = t; }
const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}
std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : types_) out.push_back(n);
    return out;
}

} // namespace dw
