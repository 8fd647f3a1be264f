#pragma once
// Text placed in the world (a Text3D) as the renderer lays it out: a line 2.5 ×
// characterSize metres high (times the object's scale), centred on the object.
#include <string_view>

#include "client/font.h"

namespace dw::client {

struct TextExtent {
    float width = 0, height = 0;  // metres, before the object's scale
};

// Metres per font pixel for a 3D text laid out at `px`.
float text3DScale(const Font& font, float characterSize, float px);
// The inked box of the line: how wide and how high its letters stand.
TextExtent text3DExtent(const Font& font, std::string_view text, float characterSize);

}  // namespace dw::client
