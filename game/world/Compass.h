#pragma once
// Scrolls the compass strip with the player's turn and writes the heading
// below it: a direction letter at the main directions, degrees elsewhere.
#include <string>

#include "engine/core/engine.h"
#include "engine/core/ui.h"

namespace dw::game {

class Compass : public dw::Script {
    DW_COMPONENT(Compass)
public:
    dw::Ref<dw::RawImage> CompassImage;   // wraps horizontally: one width = 360 degrees
    dw::ObjRef Player;                    // the player's character
    dw::Ref<dw::Text> CompassDirectionText;
    void update() override;
    static void describe(dw::ScriptInfo<Compass>& s);

    // Heading in degrees [0, 360) of a direction: 0 = world +z, 90 = world +x.
    static float headingOf(dw::Vec3 forward);
    // The readout for a heading: rounded to a multiple of 5 (exact halves to
    // even), a letter at 0/45/90/135/180/225/270/360, the number otherwise.
    static std::string readout(float headingDegrees);
};

}  // namespace dw::game
