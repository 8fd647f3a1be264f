#include "client/nameplates.h"

#include <algorithm>

namespace dw::client {

float overlapShare(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0;
    const float smaller = std::min(a.w * a.h, b.w * b.h);
    return smaller > 0 ? w * h / smaller : 1.0f;
}

void declutterNameplates(std::vector<Nameplate>& plates) {
    std::sort(plates.begin(), plates.end(), [](const Nameplate& a, const Nameplate& b) {
        return a.aimed != b.aimed ? a.aimed : a.distance < b.distance;
    });
    size_t kept = 0;  // plates[0, kept) are drawn, in the order above
    for (size_t i = 0; i < plates.size(); ++i) {
        Nameplate& p = plates[i];
        p.alpha = p.aimed ? 1.0f
                          : std::clamp((kPlateRange - p.distance) / (kPlateRange - kPlateFadeFrom), 0.0f, 1.0f);
        if (kept == 0) p.alpha = std::max(p.alpha, kNearestPlateAlpha);  // the first: aimed, else nearest
        for (size_t j = 0; j < kept && p.alpha > 0; ++j)
            if (overlapShare(p.box, plates[j].box) > kPlateOverlap) p.alpha = 0;
        if (p.alpha > 0.02f) std::swap(plates[kept++], p);
        else p.alpha = 0;
    }
}

}  // namespace dw::client
