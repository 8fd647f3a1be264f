#pragma once
// Things lying about to be picked up, as presentation sees them: a small
// trigger outside any character that holds glowing shapes (a prize, a star,
// a potion). They hover up and down where they lie, and the moment one is
// taken (the shape it showed goes out while the thing itself is still there)
// is a cue for the chime. Reads only: the trigger and the rules never move.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace dw {
class Scene;
class SceneObject;
}

namespace dw::client {

// Whether `o` is such a thing (its own components only; the caller knows it is
// not inside a character).
bool isPickup(const SceneObject& o);

// How far above its place a pickup is drawn at `time` (seconds of game time):
// a slow bob, each pickup in its own phase so a row of them does not move as one.
float pickupBob(const SceneObject& o, double time);

class PickupWatch {
public:
    // Walks the active tree; `taken` gets where each pickup taken since the last call was.
    void update(const Scene& scene, std::vector<Vec3>& taken);
    void clear() { known_.clear(); }

private:
    struct Known {
        uint64_t shown = 0;  // which glowing shapes it showed
        uint32_t seen = 0;
        bool taken = false;
    };
    void walk(const SceneObject& o, std::vector<Vec3>& taken);
    std::unordered_map<uint32_t, Known> known_;  // by the trigger's serial (never reused)
    uint32_t frame_ = 0;
};

}  // namespace dw::client
