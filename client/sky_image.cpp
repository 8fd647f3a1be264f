#include "client/sky_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace dw::client {

float halfToFloat(uint16_t h) {
    const uint32_t sign = (h & 0x8000u) << 16, exp = (h >> 10) & 0x1f, man = h & 0x3ffu;
    uint32_t bits;
    if (exp == 0) {
        if (man == 0) bits = sign;
        else {  // subnormal: normalise
            int e = -1;
            uint32_t m = man;
            do {
                ++e;
                m <<= 1;
            } while (!(m & 0x400u));
            bits = sign | ((127 - 15 - e) << 23) | ((m & 0x3ffu) << 13);
        }
    } else if (exp == 31) bits = sign | 0x7f800000u | (man << 13);
    else bits = sign | ((exp + 127 - 15) << 23) | (man << 13);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool SkyImage::load(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path.string() + ": " + why;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be read");
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kHeader = 8 + 3 * 4 + 6 * 4 + 27 * 4;
    if (b.size() < kHeader || std::memcmp(b.data(), "DWSKY1\0\0", 8) != 0) return fail("not a sky file");
    uint32_t dims[3];
    float sun[6], coeffs[27];
    std::memcpy(dims, b.data() + 8, sizeof dims);
    std::memcpy(sun, b.data() + 20, sizeof sun);
    std::memcpy(coeffs, b.data() + 44, sizeof coeffs);
    if (dims[0] < 8 || dims[0] > 4096 || dims[1] != dims[0] / 2 || dims[2] < 1 || dims[2] > 8 ||
        (dims[1] >> (dims[2] - 1)) < 1)
        return fail("bad size");
    width = static_cast<int>(dims[0]);
    height = static_cast<int>(dims[1]);
    size_t at = kHeader;
    levels.assign(dims[2], {});
    for (uint32_t l = 0; l < dims[2]; ++l) {
        const size_t n = size_t(width >> l) * size_t(height >> l) * 3;
        if (b.size() < at + n * 2) return fail("cut short");
        levels[l].resize(n);
        std::memcpy(levels[l].data(), b.data() + at, n * 2);
        at += n * 2;
    }
    if (at != b.size()) return fail("trailing bytes");
    sunDir = Vec3{sun[0], sun[1], sun[2]}.normalized();
    sunColour = {sun[3], sun[4], sun[5]};
    for (int i = 0; i < 9; ++i) sh[i] = {coeffs[i * 3], coeffs[i * 3 + 1], coeffs[i * 3 + 2]};
    return true;
}

Vec3 SkyImage::diffuse(Vec3 n) const {
    const float k[9] = {1, n.y, n.z, n.x, n.x * n.y, n.y * n.z, 3 * n.z * n.z - 1, n.x * n.z, n.x * n.x - n.y * n.y};
    Vec3 c;
    for (int i = 0; i < 9; ++i) c = c + sh[i] * k[i];
    return c;
}

Vec3 SkyImage::texel(int level, int x, int y) const {
    const int w = width >> level;
    const uint16_t* p = levels[level].data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return {halfToFloat(p[0]), halfToFloat(p[1]), halfToFloat(p[2])};
}

Vec3 SkyImage::average(int level) const {
    const int w = width >> level, h = height >> level;
    Vec3 sum;
    double total = 0;
    for (int y = 0; y < h; ++y) {
        const float weight = std::sin((static_cast<float>(y) + 0.5f) / static_cast<float>(h) * kPi);
        for (int x = 0; x < w; ++x) sum = sum + texel(level, x, y) * weight;
        total += weight * w;
    }
    return sum / static_cast<float>(total);
}

Vec3 SkyImage::horizon() const {
    const int level = std::min<int>(3, static_cast<int>(levels.size()) - 1);
    const int w = width >> level, h = height >> level;
    Vec3 sum;
    for (int x = 0; x < w; ++x) sum = sum + texel(level, x, h / 2 - 1);
    return sum / static_cast<float>(w);
}

}  // namespace dw::client
