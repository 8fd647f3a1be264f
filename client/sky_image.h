#pragma once
// A sky made from an HDR image (content/skies/*.sky, built by
// content/tools/bake_skies.py): its sun, the rest of its light as 9
// spherical-harmonic coefficients for diffuse light, and an equirectangular
// half-float picture with a few blurrier levels for rough reflections.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "client/gfx_math.h"

namespace dw::client {

struct SkyImage {
    int width = 0, height = 0;  // of level 0; each next level is half each way
    Vec3 sunDir{0, 1, 0};       // towards the sun
    Vec3 sunColour;             // the sun's light on a surface facing it (linear)
    // L(n) = c0 + c1·y + c2·z + c3·x + c4·xy + c5·yz + c6·(3z² − 1) + c7·xz + c8·(x² − y²):
    // what a white surface of normal n reflects of the sky without its sun.
    Vec3 sh[9];
    // Half floats, RGB, top row (straight up) first; level 0 sharp with the sun,
    // the rest blurred for rising roughness, the sun cut out.
    std::vector<std::vector<uint16_t>> levels;

    bool load(const std::filesystem::path& path, std::string* error);
    Vec3 diffuse(Vec3 n) const;
    // A level's texel, decoded (linear RGB).
    Vec3 texel(int level, int x, int y) const;
    // The average light of level `level`, each texel by the solid angle it covers.
    Vec3 average(int level) const;
    // The average light along the horizon (fog's colour at a distance).
    Vec3 horizon() const;
};

float halfToFloat(uint16_t h);

}  // namespace dw::client
