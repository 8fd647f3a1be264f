/*
 * Shows where the player is turned in two ways each frame: the yaw angle shifts the strip image,
 * and the flattened forward vector becomes text through headingOf() and readout().
 */
#include "game/world/Compass.h"

#include <cmath>

namespace dw::game {

void Compass::describe(dw::ScriptInfo<Compass>& s) {
    DW_FIELDS(s, CompassImage, Player, CompassDirectionText);
}
DW_REGISTER(Compass);

float Compass::headingOf(dw::Vec3 f) {
    f.y = 0;
    if (f.lengthSquared() < 1e-12f) return 0.0f;
    float deg = std::atan2(f.x, f.z) * dw::kRad2Deg;
    if (deg < 0) deg += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to stay in
    // the range.
    if (deg >= 360.0f) deg -= 360.0f;
    return deg;
}

std::string Compass::readout(float heading) {
    // A broken rotation must not reach the integer conversion below.
    if (!std::isfinite(heading)) heading = 0.0f;
    // std::nearbyint uses the default rounding mode: to nearest, ties to even.
    int rounded = static_cast<int>(std::nearbyint(heading / 5.0f)) * 5;
    // Both 0 and 360 occur for north: 2 rounds down to 0, while 358 gives 71.6, then 72, then 360.
    switch (rounded) {
        case 0: case 360: return "N";
        case 45: return "NE";
        case 90: return "E";
        case 135: return "SE";
        case 180: return "S";
        case 225: return "SW";
        case 270: return "W";
        default: return std::to_string(rounded);
    }
}

void Compass::update() {
    dw::SceneObject* p = Player.get();
    if (!p) return;
    float yaw = p->localEulerAngles().y;
    yaw = std::isfinite(yaw) ? std::fmod(yaw, 360.0f) : 0.0f;
    if (yaw < 0) yaw += 360.0f;
    if (dw::RawImage* img = CompassImage.get()) {
        // The offset is a fraction of the strip's width: a yaw of 90 gives 0.25.
        img->uvRect = {yaw / 360.0f, 0.0f, 1.0f, 1.0f};
    }
    if (dw::Text* t = CompassDirectionText.get()) t->text = readout(headingOf(p->forward()));
}

}  // namespace dw::game
