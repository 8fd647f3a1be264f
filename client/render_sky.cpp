// The sky and the air a camera sees the world through.
#include "client/render_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace dw::client {

namespace {

Vec3 linear(Color c) {
    auto f = [](float v) { return v * v; };  // as chunks/surface.glsl's linearColour
    return {f(c.r), f(c.g), f(c.b)};
}

// Each image sky's exposure and the sun's strength against the image's: a
// dusk is dim, and its low sun would leave the fight in shadow without help.
struct SkyTuning {
    const char* file;
    float exposure, sunGain, minElevation;  // the lit sun no lower than this (radians)
};
constexpr SkyTuning kSkies[2] = {{"dusk.sky", 1.3f, 4.0f, 0.35f}, {"day.sky", 0.85f, 0.75f, 0.0f}};

// The sky's picture as sky.frag.glsl would show it without SKY_BAKED: hazed into
// the horizon's colour below 0.2 of height, exposed, through the filmic curve
// and the display's; the far ground's fog meets it in the same colour.
// chunks/surface.glsl's displayColour without its dither.
float displayed(float c, float exposure) {
    c *= exposure;
    return std::sqrt(std::clamp((c * (2.51f * c + 0.03f)) / (c * (2.43f * c + 0.59f) + 0.14f), 0.0f, 1.0f));
}

std::vector<uint8_t> bakedSky(const SkyImage& image, Vec3 fog, float exposure) {
    std::vector<uint8_t> out(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    auto display = [exposure](float c) { return static_cast<uint8_t>(std::lround(displayed(c, exposure) * 255.0f)); };
    for (int y = 0; y < image.height; ++y) {
        // Row y's height: the top row looks straight up (skyUv's v = acos(dir.y) / π).
        const float up = std::cos((static_cast<float>(y) + 0.5f) / static_cast<float>(image.height) * 3.14159265f);
        const float t = std::clamp(up / 0.2f, 0.0f, 1.0f), haze = t * t * (3 - 2 * t);
        for (int x = 0; x < image.width; ++x) {
            const Vec3 c = fog + (image.texel(0, x, y) - fog) * haze;
            uint8_t* o = &out[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
            o[0] = display(c.x), o[1] = display(c.y), o[2] = display(c.z), o[3] = 255;
        }
    }
    return out;
}

}  // namespace

void Renderer::Impl::prepareSkies(const Engine& engine) {
    if (skiesTried) return;
    skiesTried = true;
    for (int i = 0; i < 2; ++i) {
        Sky& k = skies[i];
        std::string error;
        if (!k.image.load(engine.contentDir() / "skies" / kSkies[i].file, &error)) {
            std::fprintf(stderr, "duskward: no image sky (%s)\n", error.c_str());
            continue;
        }
        k.texture = GlTexture::make();
        glBindTexture(GL_TEXTURE_2D, k.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        const int levels = static_cast<int>(k.image.levels.size());
        for (int l = 0; l < levels; ++l)
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGB16F, k.image.width >> l, k.image.height >> l, 0, GL_RGB,
                         GL_HALF_FLOAT, k.image.levels[static_cast<size_t>(l)].data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        k.horizon = k.image.horizon();
        const float e = kSkies[i].exposure;
        k.bakedHorizon = {displayed(k.horizon.x, e), displayed(k.horizon.y, e), displayed(k.horizon.z, e), 1};
        const std::vector<uint8_t> baked = bakedSky(k.image, k.horizon, kSkies[i].exposure);
        k.baked = GlTexture::make();
        glBindTexture(GL_TEXTURE_2D, k.baked);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k.image.width, k.image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, baked.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The GL has the pictures now: only the numbers the light needs stay.
        k.image.levels.clear();
        k.image.levels.shrink_to_fit();
        k.ok = true;
    }
}

// A view over a map gets the scene's sky and air (sun, fog by the map's reach):
// an image sky where one is loaded, dusk or day by the scene's background;
// other views (menus, stages) keep a plain studio light.
Renderer::Impl::CameraLook Renderer::Impl::lookOf(const CameraItem& ci) const {
    CameraLook l;
    Color bg = ci.camera->background;
    l.forward = ci.rotation * Vec3::forward();
    l.right = ci.rotation * Vec3::right();
    l.up = ci.rotation * Vec3::up();
    const float reach = ci.camera->orthographic ? 0.0f : look.mapReach(ci.position);
    if (reach > 0 && look.outdoors(ci.position, bg)) {
        l.air = atmosphereFor(bg, reach);
        l.air.sunDir = look.sunDirection(l.air.sunDir);
        l.sunDisc = !look.sceneHasSun();
        l.farGround = true;
        l.zenith = l.air.zenith;
        l.horizon = l.air.horizon;
        l.groundHaze = l.air.ground;
        const float lum = 0.3f * bg.r + 0.59f * bg.g + 0.11f * bg.b;
        const int which = duskScene || lum < 0.45f ? 0 : 1;
        const Sky& sky = skies[which];
        if (sky.ok) {
            const SkyTuning& t = kSkies[which];
            SurfaceLight& s = l.light;
            for (int i = 0; i < 9; ++i) s.sh[i] = sky.image.sh[i];
            s.sun = sky.image.sunColour * t.sunGain;
            s.fog = sky.horizon;
            s.exposure = t.exposure;
            s.reflect = 1;
            s.skyTexture = sky.texture;
            if (quality.skyBaked) {
                s.skyPicture = sky.baked;
                l.horizon = sky.bakedHorizon;  // the far ground's program shows it just over the horizon
            }
            // The image's sun lights the scene, raised where it is too low to light a fight.
            Vec3 d = sky.image.sunDir;
            const float flat = std::sqrt(d.x * d.x + d.z * d.z);
            const float elevation = std::max(std::atan2(d.y, flat), t.minElevation);
            const float k = flat > 1e-4f ? std::cos(elevation) / flat : 0.0f;
            l.air.sunDir = Vec3{d.x * k, std::sin(elevation), d.z * k}.normalized();
            l.sunDisc = false;  // the image has its own
            return l;
        }
    } else {
        l.zenith = scaled(bg, 0.82f);
        l.horizon = mixColor(bg, {1, 1, 1, 1}, 0.45f);
        l.groundHaze = mixColor(l.horizon, {0.35f, 0.38f, 0.36f, 1}, 0.5f);
        Atmosphere& a = l.air;
        a.sunDir = Vec3{-0.45f, 0.8f, -0.4f}.normalized();
        a.sun = {0.78f, 0.74f, 0.66f, 1};
        a.ambientSky = {0.50f, 0.55f, 0.64f, 1};
        a.ambientGround = {0.30f, 0.28f, 0.26f, 1};
        a.fog = l.horizon;
        a.fogDensity = ci.camera->orthographic ? 0.0f : 0.006f;
    }
    // No image: the hemisphere of sky and ground colours as light, as the display shows them.
    const Atmosphere& a = l.air;
    SurfaceLight& s = l.light;
    const Vec3 sky = linear(a.ambientSky), ground = linear(a.ambientGround);
    s.sh[0] = (sky + ground) * 0.5f;
    s.sh[1] = (sky - ground) * 0.5f;
    s.sun = linear(a.sun);
    s.fog = linear(a.fog);
    s.exposure = 1.6f;
    return l;
}

// The sky behind a perspective camera: a gradient by the view ray's height.
// Over a map the ground goes on below the horizon: that part of the view gets
// the program that draws it, the rest the plain sky's.
void Renderer::Impl::drawSky(const CameraItem& ci, const CameraLook& l) {
    float aspect = ci.vp.w / ci.vp.h;
    // At the far end of the depth range, behind everything already drawn.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, l.light.skyPicture ? l.light.skyPicture : l.light.skyTexture);
    glActiveTexture(GL_TEXTURE0);
    const float ty = std::tan(ci.fov * 0.5f * kDeg2Rad);
    const bool far = l.farGround;
    auto draw = [&](const SkyProgram& k, float bottom, float top) {
        glUseProgram(k.surface.id);
        light = &l.light;
        setCameraUniforms(k.surface, ci, l.air);
        glUniform2f(k.uBand, bottom, top);
        glUniform3f(k.uForward, l.forward.x, l.forward.y, l.forward.z);
        glUniform3f(k.uRight, l.right.x, l.right.y, l.right.z);
        glUniform3f(k.uUp, l.up.x, l.up.y, l.up.z);
        glUniform2f(k.uTan, ty * aspect, ty);
        glUniform3f(k.uZenith, l.zenith.r, l.zenith.g, l.zenith.b);
        glUniform3f(k.uHorizon, l.horizon.r, l.horizon.g, l.horizon.b);
        glUniform3f(k.uGround, l.groundHaze.r, l.groundHaze.g, l.groundHaze.b);
        glUniform3f(k.uSun, l.air.sunDir.x, l.air.sunDir.y, l.air.sunDir.z);
        glUniform3f(k.uSunColor, l.air.sun.r, l.air.sun.g, l.air.sun.b);
        glUniform1f(k.uSunDisc, l.sunDisc ? 1.0f : 0.0f);
        if (k.uGroundY >= 0) {
            const Color g = look.groundColour();
            glUniform1f(k.uGroundY, look.groundHeight());
            glUniform3f(k.uGroundColour, g.r, g.g, g.b);
        }
        glBindVertexArray(skyVao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++drawCalls;
    };
    // Where the horizon crosses the view (a level camera sees it as a row): the
    // ray (forward + y·tan·up) is level at y = −forward.y / (tan · up.y).
    float horizon = -1;
    if (far) horizon = std::fabs(l.right.y) < 1e-3f && l.up.y > 0.05f ? -l.forward.y / (ty * l.up.y) : 2.0f;
    const float split = std::clamp(horizon, -1.0f, 1.0f);
    const float overlap = 4.0f / std::max(1.0f, ci.vp.h);  // a few pixels, drawn again by the ground's program
    if (split < 1) draw(skyPrograms[0], std::max(-1.0f, split - overlap), 1);
    if (far && split > -1) draw(skyPrograms[1], -1, horizon > 1 ? 1.0f : split + overlap);
    glDepthMask(GL_TRUE);
}

}  // namespace dw::client
