#include "client/quality.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dw::client {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool has(const std::string& s, std::string_view what) { return s.find(what) != std::string::npos; }

// A GPU name's model number after its family's word ("mali-g52" → 52), or -1.
int modelAfter(const std::string& s, std::string_view family) {
    const size_t at = s.find(family);
    if (at == std::string::npos) return -1;
    size_t i = at + family.size();
    while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i]))) {
        if (i > at + family.size() + 8) return -1;  // "adreno (tm) 640"
        ++i;
    }
    int n = -1;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = (n < 0 ? 0 : n * 10) + (s[i++] - '0');
    return n;
}

}  // namespace

std::string QualityLevel::shaderDefines() const {
    std::string s = "#define SHADOW_GRID " + std::to_string(shadowGrid) + "\n";
    if (shadowSparse) s += "#define SHADOW_SPARSE 1\n";
    if (skyBaked) s += "#define SKY_BAKED 1\n";
    if (surfaceMaps) s += "#define SURFACE_MAPS 1\n";
    if (iblSpecular) s += "#define IBL_SPECULAR 1\n";
    if (fogFromSky) s += "#define FOG_FROM_SKY 1\n";
    if (!fullSH) s += "#define SH_LINEAR 1\n";
    if (dither) s += "#define DISPLAY_DITHER 1\n";
    return s;
}

QualityLevel qualityLevel(QualityTier tier) {
    QualityLevel q;
    q.tier = tier;
    switch (tier) {
    case QualityTier::Low:
        q.shadowMapSize = 1024;
        q.fitShadowToView = false;  // a software GL pays for every redraw of the map
        q.shadowGrid = 2;
        q.shadowSparse = true;  // on a software GL the taps are most of the lit path's cost
        q.skyBaked = true;      // the sky covers half the view: one lookup a pixel
        q.surfaceMaps = false;  // two lookups and the derivatives' frame a pixel on every wall
        q.iblSpecular = false;
        q.fogFromSky = false;
        q.fullSH = false;
        q.dither = false;
        break;
    case QualityTier::Medium:
        q.shadowMapSize = 2048;
        q.shadowGrid = 3;
        q.iblSpecular = false;
        q.fogFromSky = true;
        break;
    case QualityTier::High:
        break;
    }
    return q;
}

QualityTier detectQuality(std::string_view renderer, std::string_view vendor) {
    const std::string r = lower(renderer), v = lower(vendor);
    // GLs that draw on the CPU.
    for (std::string_view soft : {"llvmpipe", "softpipe", "swiftshader", "software", "swrast", "lavapipe"})
        if (has(r, soft) || has(v, soft)) return QualityTier::Low;
    // Phone GPUs by family and model: the old and small ones are slow per pixel.
    if (const int m = modelAfter(r, "adreno"); m >= 0) return m < 500 ? QualityTier::Low : m < 640 ? QualityTier::Medium : QualityTier::High;
    if (has(r, "mali-4") || has(r, "mali-t") || has(r, "mali 4")) return QualityTier::Low;
    if (const int m = modelAfter(r, "mali-g"); m >= 0) return m < 57 ? QualityTier::Low : m < 76 ? QualityTier::Medium : QualityTier::High;
    if (has(r, "powervr") || has(r, "sgx") || has(r, "ge8") || has(r, "vivante") || has(r, "videocore"))
        return QualityTier::Low;
    if (has(r, "mali")) return QualityTier::Medium;  // Immortalis and names not listed above
    return QualityTier::High;
}

QualityTier resolveQuality(QualityChoice choice, QualityTier detected) {
    switch (choice) {
    case QualityChoice::Low: return QualityTier::Low;
    case QualityChoice::Medium: return QualityTier::Medium;
    case QualityChoice::High: return QualityTier::High;
    case QualityChoice::Auto: break;
    }
    return detected;
}

const char* tierName(QualityTier t) {
    return t == QualityTier::Low ? "low" : t == QualityTier::Medium ? "medium" : "high";
}

}  // namespace dw::client
