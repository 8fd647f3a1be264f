// Skinned figures: each asset's meshes in GL buffers once, drawn per figure
// with its joints' matrices, through mesh.frag.glsl's lit (and shadowed) look.
#include "client/render_passes.h"

#include <cstdio>
#include <cstdlib>

#include "client/shaders.h"

namespace dw::client {

bool Renderer::Impl::initSkinned(std::string* error) {
    const char* const defines[2] = {"", "#define LOOK_SHADOW 1\n"};
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    for (int i = 0; i < 2; ++i) {
        SkinnedProgram& s = skinnedPrograms[i];
        MeshProgram& m = s.m;
        if (!Renderer::compileProgram(shaders::skinnedVert, shaders::meshFrag, es, m.id.put(), error, defines[i]))
            return false;
        m.uViewProj = u(m.id, "uViewProj");
        m.uCamPos = u(m.id, "uCamPos");
        m.uSunDir = u(m.id, "uSunDir");
        m.uSunColor = u(m.id, "uSunColor");
        m.uSkyAmbient = u(m.id, "uSkyAmbient");
        m.uGroundAmbient = u(m.id, "uGroundAmbient");
        m.uFogColor = u(m.id, "uFogColor");
        m.uFogDensity = u(m.id, "uFogDensity");
        m.uFogStart = u(m.id, "uFogStart");
        m.uLight = u(m.id, "uLight");
        m.uShadowMap = u(m.id, "uShadowMap");
        s.uModel = u(m.id, "uModel");
        s.uColor = u(m.id, "uColor");
        s.uJoints = u(m.id, "uJoints");
        glUseProgram(m.id);
        if (m.uShadowMap >= 0) glUniform1i(m.uShadowMap, 1);
    }
    glUseProgram(0);
    return true;
}

bool Renderer::Impl::prepareSkinned(const Engine& engine) {
    if (skinnedTried) return skinned.loaded();
    skinnedTried = true;
    std::string error;
    if (!skinned.load(engine.contentDir(), &error)) {
        std::fprintf(stderr, "skinned figures: %s (drawing the articulated ones)\n", error.c_str());
        return false;
    }
    for (const SkinnedAsset& a : skinned.assets()) {
        auto& list = skinnedMeshes.emplace_back();
        for (const SkinnedMesh& sm : a.meshes) {
            GpuMesh g;
            g.vao = GlVertexArray::make();
            glBindVertexArray(g.vao);
            g.vbo = GlBuffer::make();
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sm.vertices.size() * sizeof(SkinnedVertex)),
                         sm.vertices.data(), GL_STATIC_DRAW);
            const GLsizei stride = sizeof(SkinnedVertex);
            auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, normal)));
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(offsetof(SkinnedVertex, joints)));
            glEnableVertexAttribArray(9);
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, weights)));
            g.ibo = GlBuffer::make();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sm.indices.size() * sizeof(uint32_t)),
                         sm.indices.data(), GL_STATIC_DRAW);
            g.indexCount = static_cast<GLsizei>(sm.indices.size());
            g.vertexCount = static_cast<int>(sm.vertices.size());
            glBindVertexArray(0);
            list.push_back(std::move(g));
        }
    }
    return true;
}

// Opaque, before the scene's batches: the sky then shades only what they leave.
void Renderer::Impl::drawSkinned(Frame& f, const CameraItem& ci, const CameraLook& l, bool shadowed) {
    if (!look.skinned || skinned.draws().empty()) return;
    const SkinnedProgram& s = skinnedPrograms[shadowed ? 1 : 0];
    const MeshProgram& m = s.m;
    const Atmosphere& a = l.air;
    glUseProgram(m.id);
    glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, ci.viewProj.m);
    glUniform3f(m.uCamPos, ci.position.x, ci.position.y, ci.position.z);
    glUniform3f(m.uSunDir, a.sunDir.x, a.sunDir.y, a.sunDir.z);
    glUniform3f(m.uSunColor, a.sun.r, a.sun.g, a.sun.b);
    glUniform3f(m.uSkyAmbient, a.ambientSky.r, a.ambientSky.g, a.ambientSky.b);
    glUniform3f(m.uGroundAmbient, a.ambientGround.r, a.ambientGround.g, a.ambientGround.b);
    glUniform3f(m.uFogColor, a.fog.r, a.fog.g, a.fog.b);
    glUniform1f(m.uFogDensity, a.fogDensity);
    glUniform1f(m.uFogStart, a.fogStart);
    if (m.uLight >= 0) glUniformMatrix4fv(m.uLight, 1, GL_FALSE, shadow.matrix().m);
    const Frustum frustum(ci.viewProj);
    for (const SkinnedDraw& d : skinned.draws()) {
        // A figure's sphere: about its height across, centred a little above its middle.
        float sphere[16];
        Mat4 c = d.world * Mat4::trs({0, 1.0f, 0}, Quat::identity(), Vec3{1.9f, 1.9f, 1.9f});
        std::copy_n(c.m, 16, sphere);
        if (!frustum.sees(sphere)) continue;
        const auto& meshesOf = skinnedMeshes[static_cast<size_t>(d.asset)];
        const SkinnedAsset& asset = skinned.assets()[static_cast<size_t>(d.asset)];
        glUniformMatrix4fv(s.uModel, 1, GL_FALSE, d.world.m);
        glUniformMatrix4fv(s.uJoints, static_cast<GLsizei>(asset.joints.size()), GL_FALSE,
                           skinned.skin()[d.firstJoint].m);
        for (size_t i = 0; i < meshesOf.size(); ++i) {
            const Color& col = d.colors[i];
            glUniform4f(s.uColor, col.r, col.g, col.b, 1.0f);
            glBindVertexArray(meshesOf[i].vao);
            glDrawElements(GL_TRIANGLES, meshesOf[i].indexCount, GL_UNSIGNED_INT, nullptr);
            ++drawCalls;
            f.stats.vertices += meshesOf[i].vertexCount;
        }
    }
    glBindVertexArray(0);
}

}  // namespace dw::client
