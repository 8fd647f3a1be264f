#pragma once
// The kit's per-scene bookkeeping: every started character, a uniform grid of
// the living movers rebuilt once per frame (on first use), and the queries the
// behaviours need (nearest hostile, neighbours, owner of a collider). Lives on a
// hidden root object "KitWorld", created on first use and gone with the scene.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace dw {
class Engine;
}

namespace dw::kit {

class Character;

class World : public Component {
    DW_COMPONENT(World)
public:
    // The world of a scene; created on first call. Never call it from onDestroy.
    static World& of(Scene& scene);

    void add(Character* c);
    void remove(Character* c);

    struct Entry {
        Character* c;
        float x, z;
        float radius;
        int side;
        int cx, cz;  // grid cell (movers)
        bool structure;
    };

    // Nearest living character of another side within `maxRange` (centre to
    // centre, on the ground plane) of `self`; structures only when asked.
    Character* nearestHostile(const Character& self, float maxRange, bool includeStructures);
    // Living movers (not structures) near a point: `f(const Entry&)` for each
    // (a superset: callers test the distance) until f returns false.
    template <class F> void forMoversNear(float x, float z, float r, F&& f);
    // Living structures (few): obstacles and raider targets.
    const std::vector<Entry>& structures() { fresh(); return statics_; }
    const std::vector<Entry>& movers() { fresh(); return movers_; }
    // The character an object belongs to (the object itself or an ancestor).
    Character* characterOf(const SceneObject* o) const;
    float maxMoverRadius() { fresh(); return maxRadius_; }
    // A small number for staggering think times, unique per registration.
    uint32_t ticket() { return tickets_++; }
    size_t registered() const { return all_.size(); }
    // Neighbour queries and the entries they looked at (benchmarks watch these).
    uint64_t queries = 0, candidates = 0;

    void awake() override;
    void onDestroy() override;

private:
    void fresh() {
        long long f = frameNow();
        if (f != builtFrame_) rebuild(f);
    }
    long long frameNow() const { return engine_->frameCount(); }
    Engine* engine_ = nullptr;
    void rebuild(long long frame);
    static int cellOf(float v, float inv) {
        float f = v * inv;
        int i = static_cast<int>(f);
        return i - (f < static_cast<float>(i) ? 1 : 0);  // floor without a library call
    }
    uint32_t hashCell(int cx, int cz) const {
        return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u) & (buckets_ - 1);
    }

    // Buckets grow with the movers (about four per mover), so a near-empty map
    // costs little per frame. A query wider than kWideCells cells reads the list.
    static constexpr uint32_t kMinBuckets = 16, kMaxBuckets = 8192, kWideCells = 128;
    uint32_t buckets_ = kMinBuckets;  // a power of two
    // Movers grouped by side while the sides are few (a wave match has two): a
    // nearest-hostile query then passes its own side without looking at it.
    static constexpr int kMaxGroups = 4;
    struct Group { int side; uint32_t begin, end; };
    Group groups_[kMaxGroups] = {};
    int groupCount_ = 0;
    bool grouped_ = false;
    std::vector<uint32_t> bySide_;  // indices into movers_, by group, in order within one
    std::vector<Character*> all_;
    std::unordered_map<const SceneObject*, Character*> byObject_;
    std::vector<Entry> movers_, statics_;
    std::vector<uint32_t> bucketStart_;  // buckets_ + 1 offsets into sorted_
    std::vector<Entry> sorted_;          // movers grouped by bucket (contiguous for the queries)
    std::vector<uint32_t> bucketOf_;     // scratch: bucket of each mover
    std::vector<uint32_t> next_;         // scratch: fill cursor per bucket
    float cell_ = 2.0f, invCell_ = 0.5f, maxRadius_ = 0.5f;
    long long builtFrame_ = -1;
    uint32_t tickets_ = 0;
};

template <class F> void World::forMoversNear(float x, float z, float r, F&& f) {
    fresh();
    ++queries;
    if (movers_.empty()) return;
    int x0 = cellOf(x - r, invCell_), x1 = cellOf(x + r, invCell_);
    int z0 = cellOf(z - r, invCell_), z1 = cellOf(z + r, invCell_);
    long long cells = static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1);
    if (cells > static_cast<long long>(movers_.size()) || cells > kWideCells) {
        for (const Entry& e : movers_) {  // a wide query: the plain list is cheaper
            ++candidates;
            if (!f(e)) return;
        }
        return;
    }
    const uint32_t* starts = bucketStart_.data();
    const Entry* entries = sorted_.data();
    uint64_t seen = 0;  // counted aside: the loop then keeps its bounds in registers
    for (int cx = x0; cx <= x1; ++cx)
        for (int cz = z0; cz <= z1; ++cz) {
            uint32_t b = hashCell(cx, cz);
            for (uint32_t i = starts[b], end = starts[b + 1]; i < end; ++i) {
                const Entry& e = entries[i];
                // Buckets are shared by distant cells; keep only this cell's.
                ++seen;
                if (e.cx == cx && e.cz == cz && !f(e)) {
                    candidates += seen;
                    return;
                }
            }
        }
    candidates += seen;
}

}  // namespace dw::kit
