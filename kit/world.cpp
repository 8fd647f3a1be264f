#include "kit/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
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
    groupCount_ = 0;
    bool few = true;
    for (Character* c : all_) {
        if (!c->targetable()) continue;
        Vec3 p = c->position();
        bool st = c->structure;
        int side = c->side();
        // Filled in place: an entry built aside and copied in stalls on the copy.
        Entry& e = (st ? statics_ : movers_).emplace_back();
        e.c = c;
        e.x = p.x;
        e.z = p.z;
        e.radius = c->radius;
        e.side = side;
        e.structure = st;
        if (st) continue;
        maxR = std::max(maxR, c->radius);
        if (!few) continue;
        int g = 0;
        while (g < groupCount_ && groups_[g].side != side) ++g;
        if (g == groupCount_) {
            if (groupCount_ == kMaxGroups) { few = false; continue; }
            groups_[groupCount_++] = {side, 0, 0};
        }
        ++groups_[g].end;  // a count until the offsets are laid out below
    }
    grouped_ = few;
    if (few) {
        uint32_t at = 0;
        for (int g = 0; g < groupCount_; ++g) {
            uint32_t n = groups_[g].end;
            groups_[g].begin = groups_[g].end = at;
            at += n;
        }
        bySide_.resize(movers_.size());
        for (uint32_t i = 0; i < movers_.size(); ++i) {
            int g = 0;
            while (groups_[g].side != movers_[i].side) ++g;
            bySide_[groups_[g].end++] = i;
        }
    }
    maxRadius_ = maxR;
    // Cells about one body across: a push query then touches at most 3×3 cells.
    cell_ = std::max(1.0f, 2.0f * maxR);
    invCell_ = 1.0f / cell_;
    buckets_ = kMinBuckets;
    while (buckets_ < kMaxBuckets && buckets_ < 4 * movers_.size()) buckets_ *= 2;
    bucketStart_.assign(buckets_ + 1, 0);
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
    for (uint32_t b = 0; b < buckets_; ++b) bucketStart_[b + 1] += bucketStart_[b];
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
    if (grouped_) {
        // The nearest, and of equally near ones the first registered: what one
        // pass over the movers in order finds.
        uint32_t bestAt = 0;
        for (int g = 0; g < groupCount_; ++g) {
            if (groups_[g].side == side) continue;
            for (uint32_t k = groups_[g].begin; k < groups_[g].end; ++k) {
                uint32_t i = bySide_[k];
                const Entry& e = movers_[i];
                if (e.c == &self) continue;
                float dx = e.x - p.x, dz = e.z - p.z;
                float d = dx * dx + dz * dz;
                if (d < best || (found && d == best && i < bestAt)) {
                    best = d;
                    found = e.c;
                    bestAt = i;
                }
            }
        }
    } else {
        for (const Entry& e : movers_) {
            if (e.side == side || e.c == &self) continue;
            float dx = e.x - p.x, dz = e.z - p.z;
            float d = dx * dx + dz * dz;
            if (d < best) { best = d; found = e.c; }
        }
    }
    if (includeStructures)
        for (const Entry& e : statics_) {
            if (e.side == side || e.c == &self) continue;
            float dx = e.x - p.x, dz = e.z - p.z;
            float d = dx * dx + dz * dz;
            if (d < best) { best = d; found = e.c; }
        }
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
