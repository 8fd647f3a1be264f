#include "client/world_look.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "client/renderer.h"
#include "client/shaders.h"

namespace dw::client {

namespace {
// Plain linear blend with t not clamped; the result is opaque whatever alphas came in.
Color mixC(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
Color scaledC(Color c, float k) { return {c.r * k, c.g * k, c.b * k, 1}; }

}  // namespace

Atmosphere atmosphereFor(Color bg, float reach) {
    Atmosphere a;
    const float lum = 0.3f * bg.r + 0.59f * bg.g + 0.11f * bg.b;
    const float warm = std::clamp((bg.r - bg.b) * 3.0f + 0.5f, 0.0f, 1.0f);  // dusk backgrounds are red over blue
    // Brightness of 0.15 or less is full dusk and 0.55 or more full day; 0.35 gives (0.35 − 0.15)
    // · 2.5 = 0.5, halfway between the two sets of colours below.
    const float day = std::clamp((lum - 0.15f) * 2.5f, 0.0f, 1.0f);
    // Low and warm at dusk, high and white by day.
    a.sunDir = Vec3{0.45f, 0.35f + 0.45f * day, 0.4f}.normalized();
    a.sun = mixC({1.0f, 0.62f, 0.38f, 1}, {0.95f, 0.9f, 0.8f, 1}, day);
    a.sun = scaledC(a.sun, 0.55f + 0.35f * day);
    a.ambientSky = mixC({0.26f, 0.24f, 0.34f, 1}, {0.48f, 0.54f, 0.64f, 1}, day);
    a.ambientGround = mixC({0.2f, 0.16f, 0.16f, 1}, {0.3f, 0.28f, 0.24f, 1}, day);
    a.zenith = scaledC(bg, 0.78f);
    // The warmer the background, the more of it stays in the horizon: the pale tint takes 30 % at
    // full warmth and 40 % at none.
    a.horizon = mixC(bg, mixC({1.0f, 0.78f, 0.6f, 1}, {0.92f, 0.94f, 0.96f, 1}, day), 0.3f + 0.1f * (1 - warm));
    a.ground = mixC(a.horizon, mixC({0.22f, 0.2f, 0.2f, 1}, {0.33f, 0.38f, 0.27f, 1}, day), 0.55f);
    // The same colour as the horizon, so distant ground and objects fade into the sky behind them
    // without an edge.
    a.fog = a.horizon;
    // Clear air over the fight, then exp² fog reaching 92 % by `reach`: ((d − s)·k)² = −ln 0.08.
    a.fogStart = reach * 0.3f;
    // For a reach of 100, fog starts at 30 and the density is 1.59 / 70 ≈ 0.0227; at 100 the
    // exponent is 2.53, leaving 8 % of the object's colour. A reach of zero or less turns the fog
    // off.
    a.fogDensity = reach > 0 ? std::sqrt(2.53f) / (reach - a.fogStart) : 0.0f;
    return a;
}

Mat4 shadowMatrix(Vec3 sunDir, Vec3 focus, float radius, int size) {
    const Vec3 dir = sunDir.normalized() * -1.0f;  // the light looks along this
    // With the sun almost straight overhead, the usual up vector would be parallel to the view
    // direction and give no usable rotation, so another axis stands in.
    const Quat q = Quat::lookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
    const float depth = radius * 4.0f;
    // The light's axes at the world's origin, so that a texel is a fixed cell of
    // the world and the focus can be snapped to whole texels.
    const Mat4 axes = Mat4::view({}, q);
    // A radius of 40 over 2048 texels makes each 0.039 wide. A focus at x = 10.03 is 256.77 texels
    // along, so it snaps to 256, which is x = 10.
    const float texel = 2.0f * radius / static_cast<float>(std::max(1, size));
    const Vec3 f = axes.transformPoint(focus);
    // Only x and y need snapping. Taking half the depth off z puts the focus in the middle of the
    // range, so casters on the sun's side of it are kept as well.
    const Vec3 centre{std::floor(f.x / texel) * texel, std::floor(f.y / texel) * texel, f.z - depth * 0.5f};
    return Mat4::orthographic(radius, 1.0f, 0.0f, depth) * Mat4::trs(centre * -1.0f, Quat::identity(), Vec3::one()) * axes;
}

ShadowMap::~ShadowMap() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteTextures(1, &depth_);
    if (program_) glDeleteProgram(program_);
}

const char* ShadowMap::depthVertexShader() { return shaders::depthVert; }
const char* ShadowMap::depthFragmentShader() { return shaders::depthFrag; }

bool ShadowMap::init(int size, bool es, std::string* error) {
    size_ = size;
    if (!Renderer::compileProgram(shaders::depthVert, shaders::depthFrag, es, program_, error)) return false;
    uLight_ = glGetUniformLocation(program_, "uLight");
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Hardware comparison: the shader's lookups return lit/unlit, filtered.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "shadow map framebuffer incomplete (" + std::to_string(status) + ")";
        glDeleteFramebuffers(1, &fbo_);
        fbo_ = 0;
        return false;
    }
    return true;
}

void ShadowMap::begin(const Mat4& light) {
    matrix_ = light;
    // There is one slot for the saved state, so each begin() needs its end() before the next
    // begin().
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFbo_);
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    // A scissor left on would limit the clear as well as the drawing, and a depth mask left off
    // would make the clear do nothing.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Back faces into the map: the lit side's own surface does not shadow itself.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glUseProgram(program_);
    glUniformMatrix4fv(uLight_, 1, GL_FALSE, light.m);
}

// Restores the framebuffer and viewport and sets culling to back faces. The program, depth test,
// culling switch and scissor stay as begin() left them, so the next pass sets what it needs.
void ShadowMap::end() {
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFbo_));
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
}

}  // namespace dw::client
