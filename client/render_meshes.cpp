// The world through each camera: the meshes, instanced by shape, and the
// world overlays (line ribbons, 3D texts).
#include "client/render_passes.h"

#include <algorithm>

#include "client/text3d.h"

namespace dw::client {

Renderer::Impl::GpuMesh& Renderer::Impl::mesh(int key) {
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    Mesh m = makeMesh(fits[key]);
    GpuMesh g;
    g.vao = GlVertexArray::make();
    glBindVertexArray(g.vao);
    g.vbo = GlBuffer::make();
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(float)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    g.ibo = GlBuffer::make();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(m.indices.size());
    g.vertexCount = static_cast<int>(m.vertexCount());
    for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return meshes[key] = std::move(g);
}

void Renderer::Impl::pointInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t stride = sizeof(Instance);
    for (GLuint a = 0; a < 6; ++a)
        glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(first * stride + a * 4 * sizeof(float)));
}

// ------------------------------------------------------------------ world


// The frame's buffers and the state every pass starts from.
void Renderer::Impl::beginDrawing(Frame& f) {
    parity ^= 1;
    flatUsed = 0;
    instanceBuffer = instanceBuffers[parity];
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    size_t bytes = packed.size() * sizeof(Instance);
    if (bytes > instanceCapacity[parity]) {
        instanceCapacity[parity] = std::max(bytes, instanceCapacity[parity] * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity[parity]), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), packed.data());
    // The shadow map first (a software GL draws a framebuffer's work in one go,
    // so switching targets mid-frame costs a second pass), and only when the
    // scenery or the sun changed.
    if (shadowCamera && casterSignature != shadowSignature) {
        drawShadowMap(*shadowCamera);
        shadowSignature = casterSignature;
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    }

    glDisable(GL_SCISSOR_TEST);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &windowFbo);
    glViewport(0, 0, f.width, f.height);
    glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (f.resScale < 0.999f && bindLowResolution(f)) {
        glViewport(0, 0, lowW, lowH);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        f.resScale = 1;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glUseProgram(flatProgram);
    glUniform1i(uAtlas, 0);
}

// One camera: its viewport cleared to its background, the sky, the meshes it
// sees, then its world overlays (blob shadows, line ribbons, 3D texts).
void Renderer::Impl::drawWorld(Frame& f, const CameraItem& ci) {
    const CameraLook look = lookOf(ci);
    const float k = f.resScale;
    const Rect vp{ci.vp.x * k, ci.vp.y * k, ci.vp.w * k, ci.vp.h * k};
    GLint vx = static_cast<GLint>(std::lround(vp.x)), vy = static_cast<GLint>(std::lround(vp.y));
    GLsizei vw = static_cast<GLsizei>(std::lround(vp.w)), vh = static_cast<GLsizei>(std::lround(vp.h));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    Color bg = ci.camera->background;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    drawMeshes(f, ci, look);
    drawEffects(f, ci);

    auto tw = Clock::now();
    addShadows(ci);
    addLines(ci, look);
    addTexts(ci, look);
    f.overlayMs += msSince(tw);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawFlat(ci.viewProj);
    glDepthMask(GL_TRUE);
}

// The camera's batches, lit by one sun and a sky/ground ambient, fogged
// towards the horizon; each batch through the program for its kind of surface.
// The lit mesh shader's view of a camera: its matrix and place, the sun, the
// sky's light, the fog and the shadow's matrix (the program in use).
void Renderer::Impl::setCameraUniforms(const MeshProgram& m, const CameraItem& ci, const Atmosphere& a) {
    static const SurfaceLight none;
    const SurfaceLight& s = light ? *light : none;
    if (m.uViewProj >= 0) glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, ci.viewProj.m);
    glUniform3f(m.uCamPos, ci.position.x, ci.position.y, ci.position.z);
    glUniform3f(m.uSunDir, a.sunDir.x, a.sunDir.y, a.sunDir.z);
    glUniform3f(m.uSunColor, s.sun.x, s.sun.y, s.sun.z);
    glUniform3fv(m.uSH, 9, &s.sh[0].x);
    glUniform3f(m.uFogColor, s.fog.x, s.fog.y, s.fog.z);
    glUniform1f(m.uFogDensity, a.fogDensity);
    glUniform1f(m.uFogStart, a.fogStart);
    glUniform1f(m.uExposure, s.exposure);
    glUniform1f(m.uReflect, s.reflect);
    if (m.uLight >= 0) glUniformMatrix4fv(m.uLight, 1, GL_FALSE, shadow.matrix().m);
    if (m.uShadowTexel >= 0)
        glUniform2f(m.uShadowTexel, 1.0f / static_cast<float>(std::max(1, shadow.size())), shadowTexelMetres);
}

void Renderer::Impl::drawMeshes(Frame& f, const CameraItem& ci, const CameraLook& l) {
    const Atmosphere& a = l.air;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // our meshes wind outwards, which the left-handed view sees clockwise
    glDisable(GL_BLEND);
    const bool shadowed = &ci == shadowCamera;
    light = &l.light;
    if (shadowed) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow.texture());
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, l.light.skyTexture);
    glActiveTexture(GL_TEXTURE0);
    bool ready[kMeshPrograms] = {};
    int current = -1;
    auto use = [&](int i) {
        const MeshProgram& m = meshPrograms[i];
        glUseProgram(m.id);
        current = i;
        if (ready[i]) return;
        ready[i] = true;  // this camera's uniforms, once per program
        setCameraUniforms(m, ci, a);
    };
    drawSkinned(f, ci, l, shadowed, false);
    drawWorldModels(f, ci, a, shadowed);
    bool skyDrawn = ci.camera->orthographic;
    for (size_t bi = ci.batchFirst; bi < ci.batchFirst + ci.batchCount; ++bi) {
        const auto& b = batches[bi];
        if (b.transparent && !skyDrawn) {
            // The sky after the opaque meshes: only the pixels they left are shaded.
            drawSky(ci, l);
            skyDrawn = true;
            current = -1;
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
        }
        if (b.transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        const int program = meshProgramFor(b.look, shadowed);
        if (program != current) use(program);
        auto& gm = mesh(b.key);
        const bool bothFaces = fits[b.key].curtain;
        if (bothFaces) glDisable(GL_CULL_FACE);
        glBindVertexArray(gm.vao);
        pointInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        if (bothFaces) glEnable(GL_CULL_FACE);
        ++drawCalls;
        f.stats.vertices += static_cast<long long>(gm.vertexCount) * static_cast<long long>(b.count);
    }
    if (!skyDrawn) drawSky(ci, l);
    drawSkinned(f, ci, l, shadowed, true);
    glDisable(GL_CULL_FACE);
}

// Line renderers as ribbons facing the camera, never thinner than about two pixels.
void Renderer::Impl::addLines(const CameraItem& ci, const CameraLook& l) {
    const Camera& cam = *ci.camera;
    for (auto& li : lines) {
        LineRenderer& lr = *li.line;
        size_t n = lr.points.size();
        if (n < 2) continue;
        std::vector<Vec3>& pts = linePoints;
        pts.clear();
        for (auto& p : lr.points) pts.push_back(lr.useWorldSpace ? p : li.world.transformPoint(p));
        if (lr.loop) pts.push_back(pts.front());
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Vec3 a = pts[i], b = pts[i + 1];
            Vec3 dir = (b - a).normalized();
            Vec3 toCam = (ci.position - (a + b) * 0.5f).normalized();
            if (cam.orthographic) toCam = l.forward * -1.0f;
            Vec3 side = cross(dir, toCam).normalized();
            float dist = (ci.position - (a + b) * 0.5f).length();
            float minW = cam.orthographic ? cam.orthographicSize * 4.0f / ci.vp.h
                                          : dist * 2.0f * std::tan(ci.fov * 0.5f * kDeg2Rad) * 2.0f / ci.vp.h;
            float hw = std::max(lr.width, minW) * 0.5f;
            quad(a - side * hw, b - side * hw, b + side * hw, a + side * hw, lr.color, kSolid);
        }
    }
}

// 3D texts: in their object's plane, or facing the camera when they belong to a character.
void Renderer::Impl::addTexts(const CameraItem&, const CameraLook& l) {
    for (auto& ti : texts) {
        Text3D& t = *ti.text;
        if (t.text.empty()) continue;
        // Laid out in font pixels, then scaled to metres (client/text3d.h).
        glyphs.clear();
        float px = 64.0f;
        font->block(t.text, -5000.0f, 10000.0f, 0.0f, px, 1, false, glyphs);
        float k = text3DScale(*font, t.characterSize, px);
        Vec3 o = ti.position, ax, ay;
        if (ti.billboard) {
            ax = l.right * k;
            ay = l.up * k;
        } else {
            ax = Vec3{ti.world.m[0], ti.world.m[1], ti.world.m[2]} * k;
            ay = Vec3{ti.world.m[4], ti.world.m[5], ti.world.m[6]} * k;
        }
        for (auto& g : glyphs) {
            auto P = [&](float x, float y) { return o + ax * x + ay * y; };
            quad(P(g.x0, g.y0), P(g.x1, g.y0), P(g.x1, g.y1), P(g.x0, g.y1), t.color, kGlyph, g.u0, g.v0, g.u1, g.v1);
        }
    }
}

}  // namespace dw::client
