#pragma once
// The kit's per-scene bookkeeping: every started character, a uniform grid of
// the living movers rebuilt once per frame (on first use), and the queries the
// behaviours need (nearest hostile, neighbours, owner of a collider). Lives on a
// hidden root object "KitWorld", created on first use and gone with the scene.
#include <algorithm>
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
    // O(1): the slot is emptied and the list closed up at the next rebuild,
    // which keeps registration order (ties and push order depend on it).
    void remove(Character* c);

    struct Entry {
        Character* c;
        float x, z;
        float radius;
        int side;
        bool structure;
    };

    // Nearest living character of another side within `maxRange` (centre to
    // centre, on the ground plane) of `self`; structures only when asked.
    Character* nearestHostile(const Character& self, float maxRange, bool includeStructures);
    // Living movers (not structures) near a point: `f(const Entry&)` for each
    // (a superset: callers test the distance) until f returns false.
    template <class F> void forMoversNear(float x, float z, float r, F&& f);
    // The push that parts a body at (x, z) from the movers it overlaps, half
    // each way, from at most kMaxPushes of them; by frame positions.
    struct Push { float x = 0, z = 0; };
    static constexpr int kMaxPushes = 8;
    Push separation(const Character& self, float x, float z, float radius);
    // Living structures (few): obstacles and raider targets.
    const std::vector<Entry>& structures() { fresh(); return statics_; }
    const std::vector<Entry>& movers() { fresh(); return movers_; }
    // The character an object belongs to (the object itself or an ancestor).
    Character* characterOf(const SceneObject* o) const;
    float maxMoverRadius() { fresh(); return maxRadius_; }
    // A small number for staggering think times, unique per registration.
    uint32_t ticket() { return tickets_++; }
    size_t registered() const { return all_.size() - holes_; }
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
    void closeUp();
    static int cellOf(float v, float inv) {
        float f = v * inv;
        int i = static_cast<int>(f);
        return i - (f < static_cast<float>(i) ? 1 : 0);  // floor without a library call
    }
    uint32_t hashCell(int cx, int cz) const {
        return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u) & (buckets_ - 1);
    }
    static uint64_t cellKey(int cx, int cz) {
        return static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 | static_cast<uint32_t>(cz);
    }
    // A query reaching more cells than there are movers, or than kWideCells,
    // reads the plain list.
    bool wide(int x0, int x1, int z0, int z1) const {
        long long cells = static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1);
        return cells > static_cast<long long>(movers_.size()) || cells > kWideCells;
    }

    // Two layouts of one grid, visited in the same order (cells x-major, then
    // z, registration order within a cell). While the movers' bounding box
    // holds at most kDensePerMover cells per mover, every cell has its own
    // slot: the cells of one x column are then one contiguous run of movers,
    // read with no test. Otherwise cells are hashed into buckets (four per
    // mover, no cap), filtered by their key.
    static constexpr uint32_t kMinBuckets = 16, kWideCells = 128, kDensePerMover = 8;
    uint32_t buckets_ = kMinBuckets;  // hashed: a power of two
    bool dense_ = false;
    int boxX_ = 0, boxZ_ = 0, boxDepth_ = 0, boxWidth_ = 0;  // dense: the first cell, the cells along z and x
    // Calls f(i) with the grid index of each mover in the cells [x0, x1] × [z0, z1]
    // until f returns false; the count of entries looked at goes to candidates.
    template <class F> void visitCells(int x0, int x1, int z0, int z1, F&& f);
    // Movers grouped by side while the sides are few (a wave match has two): a
    // nearest-hostile query then passes its own side without looking at it.
    static constexpr int kMaxGroups = 4;
    struct Group { int side; uint32_t begin, end; };
    Group groups_[kMaxGroups] = {};
    int groupCount_ = 0;
    bool grouped_ = false;
    std::vector<uint32_t> bySide_;  // indices into movers_, by group, in order within one
    std::vector<Character*> all_;   // registration order; removed ones leave nullptr until closeUp
    size_t holes_ = 0;
    std::unordered_map<const SceneObject*, Character*> byObject_;
    std::vector<Entry> movers_, statics_;
    // The movers sorted by bucket (stable: registration order within one), as
    // parallel arrays so the neighbour scan reads only what it tests.
    std::vector<uint32_t> bucketStart_;  // one offset per bucket or cell, and the end
    std::vector<uint64_t> gridCell_;
    // What the push test reads of each mover, together: one stream of 16 bytes.
    struct GridBody {
        float x, z, r;
        uint32_t mover;  // index into movers_
    };
    std::vector<GridBody> grid_;
    std::vector<uint32_t> bucketOf_;     // scratch: bucket of each mover
    std::vector<int> moverCx_, moverCz_; // scratch: cell of each mover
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
    if (wide(x0, x1, z0, z1)) {
        for (const Entry& e : movers_) {  // a wide query: the plain list is cheaper
            ++candidates;
            if (!f(e)) return;
        }
        return;
    }
    const Entry* entries = movers_.data();
    const GridBody* grid = grid_.data();
    visitCells(x0, x1, z0, z1, [&](uint32_t i) { return f(entries[grid[i].mover]); });
}

template <class F> void World::visitCells(int x0, int x1, int z0, int z1, F&& f) {
    const uint32_t* starts = bucketStart_.data();
    uint64_t seen = 0;  // counted aside: the loop then keeps its bounds in registers
    if (dense_) {
        int zLo = std::max(z0 - boxZ_, 0), zHi = std::min(z1 - boxZ_, boxDepth_ - 1);
        if (zLo <= zHi)
            for (int cx = std::max(x0 - boxX_, 0), xe = std::min(x1 - boxX_, boxWidth_ - 1); cx <= xe; ++cx) {
                size_t col = static_cast<size_t>(cx) * static_cast<size_t>(boxDepth_);
                uint32_t i = starts[col + zLo], end = starts[col + zHi + 1];
                seen += end - i;
                for (; i < end; ++i)
                    if (!f(i)) {
                        candidates += seen;
                        return;
                    }
            }
        candidates += seen;
        return;
    }
    const uint64_t* keys = gridCell_.data();
    for (int cx = x0; cx <= x1; ++cx)
        for (int cz = z0; cz <= z1; ++cz) {
            uint32_t b = hashCell(cx, cz);
            uint64_t key = cellKey(cx, cz);
            uint32_t i = starts[b], end = starts[b + 1];
            seen += end - i;
            for (; i < end; ++i)
                if (keys[i] == key && !f(i)) {
                    candidates += seen;
                    return;
                }
        }
    candidates += seen;
}

}  // namespace dw::kit
