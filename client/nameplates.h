#pragma once
// Which characters' plates (a health bar with the name over it) are drawn over
// the world, and how strongly. A crowd's far plates would pile into one
// unreadable strip on a phone: they fade with distance and go beyond a range,
// and a plate that one nearer the camera covers is left out. The plate under
// the aim and the nearest one are kept whatever their distance.
#include <vector>

#include "client/gfx_math.h"
#include "engine/core/ui.h"

namespace dw {
class SceneObject;
}

namespace dw::client {

// Plates are whole up to kPlateFadeFrom metres from the camera and gone at kPlateRange.
inline constexpr float kPlateFadeFrom = 25.0f;
inline constexpr float kPlateRange = 50.0f;
// The nearest plate, kept beyond the range, at least this strong.
inline constexpr float kNearestPlateAlpha = 0.75f;
// A plate covered by a nearer one over more than this share of the smaller is left out.
inline constexpr float kPlateOverlap = 0.15f;

struct Nameplate {
    Rect box;             // the bar and the name together, window pixels
    float distance = 0;   // from the camera, metres
    bool aimed = false;   // under the aim
    const SceneObject* who = nullptr;  // the character
    int source = -1;                   // the caller's index of it
    float alpha = 1;      // out: 0 leaves it out
};

// The share of the smaller rectangle that the two cover together.
float overlapShare(const Rect& a, const Rect& b);

// Sets every plate's alpha; reorders `plates`: the drawn ones first, the aimed
// plate, then nearest first. Allocates nothing.
void declutterNameplates(std::vector<Nameplate>& plates);

}  // namespace dw::client
