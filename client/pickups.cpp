#include "client/pickups.h"

#include <cmath>

#include "engine/core/character_view.h"
#include "engine/core/components.h"
#include "engine/core/object.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"

namespace dw::client {

namespace {

constexpr float kMaxReach = 1.5f;   // a trigger larger than this is a zone, not a thing to pick up
constexpr float kBobHeight = 0.14f;
constexpr float kBobPeriod = 1.7f;  // seconds

// The sizes are full widths, hence twice the reach: up to 3 across. Height is not tested.
const Collider* pickupTrigger(const SceneObject& o) {
    for (auto& c : o.components())
        if (auto* col = dynamic_cast<const Collider*>(c.get()))
            if (col->enabled && col->isTrigger && col->radius <= kMaxReach && col->size.x <= 2 * kMaxReach &&
                col->size.z <= 2 * kMaxReach)
                return col;
    return nullptr;
}

// A mark for each glowing shape shown under `o` (active, enabled, emissive).
void shownShapes(const SceneObject& o, uint64_t& marks, int& count) {
    if (!o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* mr = dynamic_cast<const MeshRenderer*>(c.get()); mr && mr->enabled && mr->emissive) {
            // Mixes the component's address into a mark. Marks are joined with XOR, so the order
            // of the shapes does not matter.
            uint64_t p = reinterpret_cast<uintptr_t>(mr);
            p ^= p >> 29;
            p *= 0x9e3779b97f4a7c15ull;
            marks ^= p;
            ++count;
        }
    for (const SceneObject* ch : o.children()) shownShapes(*ch, marks, count);
}

}  // namespace

bool isPickup(const SceneObject& o) {
    if (!pickupTrigger(o)) return false;
    uint64_t marks = 0;
    int count = 0;
    shownShapes(o, marks, count);
    return count > 0;
}

float pickupBob(const SceneObject& o, double time) {
    const Collider* t = pickupTrigger(o);
    // The serial sets the phase: serial 5 starts 1.85 radians in.
    const float phase = t ? static_cast<float>(t->serial() % 97) * 0.37f : 0.0f;
    // Taken in double before the cast, so long play times do not make the motion jerky.
    const double cycle = std::fmod(time / kBobPeriod, 1.0);
    return kBobHeight * (0.5f + 0.5f * std::sin(static_cast<float>(cycle) * 2 * kPi + phase));
}

void PickupWatch::update(const Scene& scene, std::vector<Vec3>& taken) {
    ++frame_;
    for (SceneObject* root : scene.roots())
        if (!root->isTemplate()) walk(*root, taken);
    // Forgets triggers not met in this walk; one that comes back later starts afresh.
    for (auto it = known_.begin(); it != known_.end();) it = it->second.seen != frame_ ? known_.erase(it) : std::next(it);
}

void PickupWatch::walk(const SceneObject& o, std::vector<Vec3>& taken) {
    if (!o.activeSelf() || characterPresenter(o)) return;
    if (const Collider* t = pickupTrigger(o)) {
        uint64_t marks = 0;
        int count = 0;
        shownShapes(o, marks, count);
        // The first sight of a trigger just records its shapes, as there is nothing to compare
        // with.
        auto [it, fresh] = known_.try_emplace(t->serial());
        Known& k = it->second;
        // What it shows changed while it stays: taken (its prize goes out, its pick-up glow comes on).
        if (!fresh && !k.taken && k.shown != 0 && marks != k.shown && !o.destroyPending()) {
            taken.push_back(o.position());
            // Reports it once, even if its shapes change again.
            k.taken = true;
        }
        k.shown = marks;
        k.seen = frame_;
        return;
    }
    for (const SceneObject* ch : o.children()) walk(*ch, taken);
}

}  // namespace dw::client
