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
    // Set here as well as in awake, so fresh can read the frame count whichever of the two runs
    // first.
    w->engine_ = &scene.engine();
    m[&scene] = w;
    return *w;
}

// The map holds raw pointers, so the entry must go with the component; otherwise World::of would
// hand out a destroyed world for that scene's address.
void World::onDestroy() {
    auto& m = worlds();
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it->second == this) { m.erase(it); break; }
}

void World::awake() { engine_ = &engine(); }


void World::add(Character* c) {
    c->worldIndex_ = static_cast<uint32_t>(all_.size());
    all_.push_back(c);
    byObject_[c->object()] = c;
    builtFrame_ = -1;
}

void World::remove(Character* c) {
    uint32_t i = c->worldIndex_;
    if (i < all_.size() && all_[i] == c) {
        all_[i] = nullptr;
        ++holes_;
    }
    auto bo = byObject_.find(c->object());
    if (bo != byObject_.end() && bo->second == c) byObject_.erase(bo);
    builtFrame_ = -1;  // entries may point at it
}

void World::closeUp() {
    size_t to = 0;
    for (Character* c : all_) {
        if (!c) continue;
        c->worldIndex_ = static_cast<uint32_t>(to);
        all_[to++] = c;
    }
    all_.resize(to);
    holes_ = 0;
}

void World::rebuild(long long frame) {
    builtFrame_ = frame;
    if (holes_) closeUp();
    movers_.clear();
    statics_.clear();
    float maxR = 0.25f;
    groupCount_ = 0;
    bool few = true;
    for (Character* c : all_) {
        c->moverIndex_ = ~0u;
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
        c->moverIndex_ = static_cast<uint32_t>(movers_.size() - 1);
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
    const size_t n = movers_.size();
    if (few) {
        uint32_t at = 0;
        for (int g = 0; g < groupCount_; ++g) {
            uint32_t count = groups_[g].end;
            groups_[g].begin = groups_[g].end = at;
            at += count;
        }
        bySide_.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            int g = 0;
            while (groups_[g].side != movers_[i].side) ++g;
            bySide_[groups_[g].end++] = i;
        }
    }
    maxRadius_ = maxR;
    // Cells about one body across: a push query then touches at most 3×3 cells.
    cell_ = std::max(1.0f, 2.0f * maxR);
    invCell_ = 1.0f / cell_;
    bucketOf_.resize(n);
    moverCx_.resize(n);
    moverCz_.resize(n);
    gridCell_.resize(n);
    grid_.resize(n);
    int minX = 0, maxX = -1, minZ = 0, maxZ = -1;
    for (size_t i = 0; i < n; ++i) {
        int cx = cellOf(movers_[i].x, invCell_), cz = cellOf(movers_[i].z, invCell_);
        moverCx_[i] = cx;
        moverCz_[i] = cz;
        if (i == 0) { minX = maxX = cx; minZ = maxZ = cz; continue; }
        minX = std::min(minX, cx);
        maxX = std::max(maxX, cx);
        minZ = std::min(minZ, cz);
        maxZ = std::max(maxZ, cz);
    }
    long long boxCells = n ? (static_cast<long long>(maxX) - minX + 1) * (static_cast<long long>(maxZ) - minZ + 1) : 0;
    dense_ = n && boxCells <= static_cast<long long>(kDensePerMover) * static_cast<long long>(n);
    size_t slots;
    if (dense_) {
        boxX_ = minX;
        boxZ_ = minZ;
        boxDepth_ = maxZ - minZ + 1;
        boxWidth_ = maxX - minX + 1;
        slots = static_cast<size_t>(boxCells);
        for (size_t i = 0; i < n; ++i)
            bucketOf_[i] = static_cast<uint32_t>((moverCx_[i] - minX) * boxDepth_ + (moverCz_[i] - minZ));
    } else {
        buckets_ = kMinBuckets;
        while (buckets_ < 4 * n) buckets_ *= 2;
        slots = buckets_;
        for (size_t i = 0; i < n; ++i) bucketOf_[i] = hashCell(moverCx_[i], moverCz_[i]);
    }
    bucketStart_.assign(slots + 1, 0);
    uint32_t* ends = bucketStart_.data();
    for (size_t i = 0; i < n; ++i) ++ends[bucketOf_[i]];
    uint32_t sum = 0;
    for (size_t b = 0; b < slots; ++b) ends[b] = sum += ends[b];
    ends[slots] = static_cast<uint32_t>(n);
    // Filled from the last mover back, each slot from its end: movers keep
    // their registration order within a slot, and each end becomes its start.
    for (size_t i = n; i-- > 0;) {
        const Entry& m = movers_[i];
        uint32_t at = --ends[bucketOf_[i]];
        gridCell_[at] = cellKey(moverCx_[i], moverCz_[i]);
        grid_[at] = {m.x, m.z, m.radius, static_cast<uint32_t>(i)};
    }
}

World::Push World::separation(const Character& self, float x, float z, float radius) {
    fresh();
    ++queries;
    Push push;
    if (movers_.empty()) return push;
    const uint32_t me = self.moverIndex_;
    const Entry* entries = movers_.data();
    // First the overlapping bodies, in visiting order, found without a branch on
    // each test (in a crowd the outcome is a coin toss); then their pushes. The
    // scan stops at the same body the push loop would stop at.
    struct Overlap { float dx, dz, d2, rr; uint32_t other; };
    Overlap found[kMaxPushes];
    int count = 0;
    auto test = [&](float ex, float ez, float er, uint32_t other) {
        Overlap& o = found[count];
        o.dx = x - ex;
        o.dz = z - ez;
        o.rr = radius + er;
        o.d2 = o.dx * o.dx + o.dz * o.dz;
        o.other = other;
        count += static_cast<int>(!(o.d2 >= o.rr * o.rr) & (other != me));
        return count < kMaxPushes;  // a crowd settles over a few frames anyway
    };
    float r = radius + maxRadius_;
    int x0 = cellOf(x - r, invCell_), x1 = cellOf(x + r, invCell_);
    int z0 = cellOf(z - r, invCell_), z1 = cellOf(z + r, invCell_);
    if (wide(x0, x1, z0, z1)) {
        for (uint32_t i = 0; i < movers_.size(); ++i) {
            ++candidates;
            if (!test(entries[i].x, entries[i].z, entries[i].radius, i)) break;
        }
    } else {
        const GridBody* grid = grid_.data();
        visitCells(x0, x1, z0, z1, [&](uint32_t i) {
            const GridBody& b = grid[i];
            return test(b.x, b.z, b.r, b.mover);
        });
    }
    // One body's share of each overlap, half each way.
    for (int k = 0; k < count; ++k) {
        const Overlap& o = found[k];
        float d = std::sqrt(o.d2);
        float nx = 0, nz = 0, overlap = 0;
        if (d < 1e-4f) {  // on top of each other: split by registration order
            nx = self.ticket() > entries[o.other].c->ticket() ? 1.0f : -1.0f;
            overlap = o.rr * 0.5f;
        } else {
            nx = o.dx / d;
            nz = o.dz / d;
            overlap = (o.rr - d) * 0.5f;
        }
        push.x += nx * overlap;
        push.z += nz * overlap;
    }
    return push;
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
                // Groups are walked one after another, so registration order is lost between them
                // and the index settles a tie. Until something is found, a mover exactly at
                // maxRange stays out, as in the strict test below.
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
    // The closest ancestor wins when characters are nested.
    for (; o; o = o->parent()) {
        auto it = byObject_.find(o);
        if (it != byObject_.end()) return it->second;
    }
    return nullptr;
}

}  // namespace dw::kit
