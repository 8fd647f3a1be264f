#pragma once
// Quality tiers: how much of the look a device pays for. Chosen from the GL's
// own renderer and vendor strings (a software GL, which pays for every pixel
// on the CPU, and low-end phone GPUs get the low tier), else the player's
// setting or DUSKWARD_QUALITY / --quality decide.
#include <string>
#include <string_view>

namespace dw::client {

enum class QualityTier { Low = 0, Medium = 1, High = 2 };
// The player's choice: Auto leaves it to the device.
enum class QualityChoice { Auto = 0, Low = 1, Medium = 2, High = 3 };

// What a tier sets.
struct QualityLevel {
    QualityTier tier = QualityTier::High;
    int shadowMapSize = 2048;   // texels each way
    bool fitShadowToView = true;  // the map over the ground ahead of the camera (else over the whole map, drawn once)
    int shadowGrid = 4;         // shadow taps: grid × grid bilinear comparisons (a soft ramp about grid texels wide)
    bool shadowSparse = false;  // only the grid's diagonal of taps: the ramp as wide for grid taps, not grid²
    bool skyBaked = false;      // the sky from a picture already in display colours (else shaded per pixel)
    bool surfaceMaps = true;    // the map models' normal and roughness maps (else their vertex normals)
    bool iblSpecular = true;    // reflections from the sky's blurred levels (else from its diffuse light)
    bool fogFromSky = true;     // fog coloured by the sky in each direction (else its horizon's average)
    bool fullSH = true;         // all 9 coefficients of the sky's diffuse light (else the first 4)
    bool dither = true;         // surfaces dithered under one step against banding (the sky always is)
    // The renderer's flags of the same names (Renderer::applyQualityFlags).
    bool skinnedFigures = true;  // every tier: a software GL skins them on the CPU, in one batch
    bool worldModels = true;     // the maps drawn from their models (else the scenes' boxes)
    int figureDetail = 1;        // 0 the far copies only, 1 near or far by size on screen
    // The defines the lit shaders are compiled with.
    std::string shaderDefines() const;
};

QualityLevel qualityLevel(QualityTier tier);
// The tier a GL of these strings gets.
QualityTier detectQuality(std::string_view renderer, std::string_view vendor);
// The choice applied to the detected tier.
QualityTier resolveQuality(QualityChoice choice, QualityTier detected);
const char* tierName(QualityTier t);

// Written here so that the settings' files and screens need no more than this header.
inline const char* qualityName(QualityChoice c) {
    switch (c) {
    case QualityChoice::Low: return "Low";
    case QualityChoice::Medium: return "Medium";
    case QualityChoice::High: return "High";
    case QualityChoice::Auto: break;
    }
    return "Auto";
}

// "auto", "low", "medium", "high" (any case); false for anything else.
inline bool parseQualityChoice(std::string_view text, QualityChoice& out) {
    for (QualityChoice c : {QualityChoice::Auto, QualityChoice::Low, QualityChoice::Medium, QualityChoice::High}) {
        const std::string_view name = qualityName(c);
        bool same = text.size() == name.size();
        for (size_t i = 0; same && i < text.size(); ++i)
            same = (text[i] | 0x20) == (name[i] | 0x20);
        if (same) {
            out = c;
            return true;
        }
    }
    return false;
}

}  // namespace dw::client
