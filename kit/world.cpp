#include "kit/world.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/scene.h"
#include "kit/character.h"

namespace dw::kit {

namespace {
std::unordered_map<const Scene*, World*>& worlds() {
    static std::unordered_map<const Scene*, World*> m;
    return m;
}
}  // namespace

// Not registered by name: scene files never hold a world, World::of makes it.

World& World::of(Scene& scene) {
    auto& m = worlds();
    if (auto it = m.find(&scene); it != m.end()) return *it->second;
    SceneObject* o = scene.createObject("KitWorld");
    World* w = o->addComponent<World>();
    w->engine_ = &scene.engine();
    m[&scene] = w;
    return *w;
}

void World::onDestroy() {
    auto& m = worlds();
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it->second == this) { m.erase(it); break; }
}

void World::awake() { engine_ = &engine(); }

long long World::frameNow() const { return engine_->frameCount(); }

void World::add(Character* c) {
    all_.push_back(c);
    byObject_[c->object()] = c;
    builtFrame_ = -1;
}

void World::remove(Character* c) {
    auto it = std::find(all_.begin(), all_.end(), c);
    if (it != all_.end()) all_.erase(it);
    auto bo = byObject_.find(c->object());
    if (bo != byObject_.end() && bo->second == c) byObject_.erase(bo);
    builtFrame_ = -1;  // entries may point at it
}

void World::rebuild(long long frame) {
    builtFrame_ = frame;
    movers_.clear();
    statics_.clear();
    float maxR = 0.25f;
    for (Character* c : all_) {
        if (!c->targetable()) continue;
        Vec3 p = c->position();
        Entry e{c, p.x, p.z, c->radius, c->side(), 0, 0, c->structure};
        if (c->structure) statics_.push_back(e);
        else {
            movers_.push_back(e);
            maxR = std::max(maxR, c->radius);
        }
    }
    maxRadius_ = maxR;
    // Cells about one body across: a push query then touches at most 3×3 cells.
    cell_ = std::max(1.0f, 2.0f * maxR);
    invCell_ = 1.0f / cell_;
    bucketStart_.assign(kBuckets + 1, 0);
    bucketOf_.resize(movers_.size());
    sorted_.resize(movers_.size());
    for (size_t i = 0; i < movers_.size(); ++i) {
        Entry& m = movers_[i];
        m.cx = cellOf(m.x, invCell_);
        m.cz = cellOf(m.z, invCell_);
        uint32_t b = hashCell(m.cx, m.cz);
        bucketOf_[i] = b;
        ++bucketStart_[b + 1];
    }
    for (uint32_t b = 0; b < kBuckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
    // Stable within a bucket: movers keep their registration order.
    next_.assign(bucketStart_.begin(), bucketStart_.end() - 1);
    for (size_t i = 0; i < movers_.size(); ++i) sorted_[next_[bucketOf_[i]]++] = movers_[i];
}

Character* World::nearestHostile(const Character& self, float maxRange, bool includeStructures) {
    fresh();
    Vec3 p = self.position();
    int side = self.side();
    float best = maxRange * maxRange;
    Character* found = nullptr;
    auto consider = [&](const Entry& e) {
        if (e.side == side || e.c == &self) return;
        float dx = e.x - p.x, dz = e.z - p.z;
        float d = dx * dx + dz * dz;
        if (d < best) { best = d; found = e.c; }
    };
    for (const Entry& e : movers_) consider(e);
    if (includeStructures)
        for (const Entry& e : statics_) consider(e);
    // An entry may have died since the rebuild this frame.
    if (found && !found->targetable()) return nullptr;
    return found;
}

Character* World::characterOf(const SceneObject* o) const {
    for (; o; o = o->parent()) {
        auto it = byObject_.find(o);
        if (it != byObject_.end()) return it->second;
    }
    return nullptr;
}

}  // namespace dw::kit
