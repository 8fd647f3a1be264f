#pragma once
// Colliders, trigger contacts and ray casts. Shapes are spheres, boxes and
// upright capsules; rotation of boxes is ignored (axis-aligned in world space).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace dw {

enum class ColliderShape { Sphere, Box, Capsule };  // capsules stand upright
constexpr std::array<std::string_view, 3> enumNames(ColliderShape) { return {"sphere", "box", "capsule"}; }

class Collider : public Component {
    DW_COMPONENT(Collider)
public:
    ColliderShape shape = ColliderShape::Box;
    Vec3 center;             // local offset
    Vec3 size = Vec3::one(); // box
    float radius = 0.5f;     // sphere, capsule
    float height = 2.0f;     // capsule
    bool isTrigger = false;
    static void describe(ScriptInfo<Collider>& s);

    // World-space bounds (scale applied).
    void bounds(Vec3& lo, Vec3& hi) const;
    Vec3 worldCenter() const;
    const std::string& tag() const;
    uint32_t serial() const { return serial_; }
    Collider() : serial_(nextSerial()) {}
    Collider(const Collider& o) : Component(o), shape(o.shape), center(o.center), size(o.size),
        radius(o.radius), height(o.height), isTrigger(o.isTrigger), serial_(nextSerial()) {}
private:
    static uint32_t nextSerial() { static uint32_t n = 0; return ++n; }
    uint32_t serial_;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    float distance = 0;
};

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

class Physics {
public:
    // The nearest collider along the ray within maxDistance (triggers included
    // unless told otherwise); `ignore` is skipped with everything below it. Of
    // equally near ones, the first in the scene's collider list.
    //
    // Only colliders in the grid cells the ray crosses are tested. Their objects
    // report every move (SceneObject::moved), and one that may have left its
    // cells is tested on every ray until the next rebuild, so the answer is
    // raycastEveryCollider's. A collider's own fields (shape, size, centre) are
    // read when it joins the scene and at rebuilds: after changing them on a
    // collider in a live scene, call colliderChanged().
    std::optional<RaycastHit> raycast(const Scene& scene, Ray ray, float maxDistance,
                                      bool hitTriggers = true, const SceneObject* ignore = nullptr) const;
    // The same answer from testing every collider in order (the reference).
    std::optional<RaycastHit> raycastEveryCollider(const Scene& scene, Ray ray, float maxDistance,
                                                   bool hitTriggers = true,
                                                   const SceneObject* ignore = nullptr) const;
    void colliderChanged() { rays_.scene = nullptr; }
    // Called by an object the ray grid follows when its transform changes.
    void moved(SceneObject& o);
    // Colliders whose bounds meet the sphere.
    std::vector<Collider*> overlapSphere(const Scene& scene, Vec3 center, float radius,
                                         bool includeTriggers = true) const;
    // Finds contacts that began since the last call and calls the trigger-enter
    // handlers on both sides (where one side is a trigger).
    void step(Scene& scene);
    void reset() {
        contacts_.clear();
        rays_.scene = nullptr;
    }
private:
    // A uniform grid on the ground plane over the colliders' bounds, each
    // collider listed in the cells of its bounds widened by a margin.
    struct RayGrid {
        struct Proxy {
            const SceneObject* obj;
            float loX, hiX, loZ, hiZ;  // the listed cells' extent
            float reach;               // of the bounds from the object's position, at scale 1
            uint32_t next;             // the next proxy of the same object
            bool loose;                // may have left its cells: tested on every ray
        };
        const Scene* scene = nullptr;
        uint64_t version = 0;
        std::vector<Collider*> colliders;   // the scene's list at the build: indices are scan order
        std::vector<Proxy> proxies;
        std::vector<uint32_t> cellStart, cellItems, always, loose, stamp;
        float x0 = 0, z0 = 0, cell = 1, inv = 1;
        int columns = 0, rows = 0;
        uint32_t rayNo = 0;
    };
    void buildRays(const Scene& scene) const;
    mutable RayGrid rays_;

    struct Item;
    void touch(const Item& p, const Item& q);
    std::vector<uint64_t> contacts_, now_;  // pair keys, sorted (reused: no allocation per frame)
    std::vector<Item>* items_ = nullptr;  // triggers, reused every step
    std::vector<float> maxHi_;            // per sorted trigger: the largest hi.x up to it
    std::vector<std::pair<Collider*, Collider*>> began_;
public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;
};

} // namespace dw
