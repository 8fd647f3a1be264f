// The sky and the air a camera sees the world through.
#include "client/render_passes.h"

#include <algorithm>

namespace dw::client {

// A view over a map gets the scene's sky and air (sun, fog by the map's reach);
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
        return l;
    }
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
    const float ty = std::tan(ci.fov * 0.5f * kDeg2Rad);
    const bool far = l.farGround;
    auto draw = [&](const SkyProgram& k, float bottom, float top) {
        glUseProgram(k.id);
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
        if (k.uEye >= 0) {
            const Atmosphere& a = l.air;
            const Color g = look.groundColour();
            const float sun = std::max(0.0f, a.sunDir.y);
            glUniform3f(k.uEye, ci.position.x, ci.position.y, ci.position.z);
            glUniform1f(k.uGroundY, look.groundHeight());
            glUniform3f(k.uGroundLit, g.r * (a.ambientSky.r + a.sun.r * sun), g.g * (a.ambientSky.g + a.sun.g * sun),
                        g.b * (a.ambientSky.b + a.sun.b * sun));
            glUniform3f(k.uFog, a.fog.r, a.fog.g, a.fog.b);
            glUniform1f(k.uFogDensity, a.fogDensity);
            glUniform1f(k.uFogStart, a.fogStart);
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
