// Skinned figures: each asset's meshes in GL buffers once, drawn per figure
// with its joints' matrices, through mesh.frag.glsl's lit (and shadowed) look.
#include "client/render_passes.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>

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
        m.locate();
        s.uModel = u(m.id, "uModel");
        s.uColor = u(m.id, "uColors");
        s.uJoints = u(m.id, "uJoints");
        const std::string cpu = std::string("#define SKIN_ON_CPU 1\n") + defines[i];
        MeshProgram& c = cpuSkinnedPrograms[i];
        if (!Renderer::compileProgram(shaders::skinnedVert, shaders::meshFrag, es, c.id.put(), error, cpu.c_str()))
            return false;
        c.locate();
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
    // One buffer per figure, its meshes told apart by a part index into the
    // draw's colours: one draw a figure (a software GL pays for every draw).
    struct PartVertex {
        SkinnedVertex v;
        float part;
    };
    // A buffer per variant (near or far, which hair), so a figure is still one draw.
    for (size_t ai = 0; ai < skinned.assets().size(); ++ai)
        for (int variant = 0; variant < kSkinVariants; ++variant) {
            const SkinnedAsset& a = skinned.assets()[ai];
            const std::vector<int>& parts = skinned.parts(static_cast<int>(ai), variant);
            std::vector<PartVertex> vertices;
            std::vector<uint32_t> indices;
            SkinnedSource& src = skinnedSources.emplace_back();
            for (size_t p = 0; p < parts.size(); ++p) {
                const SkinnedMesh& m = a.meshes[static_cast<size_t>(parts[p])];
                const auto base = static_cast<uint32_t>(vertices.size());
                for (const SkinnedVertex& v : m.vertices) {
                    vertices.push_back({v, static_cast<float>(p)});
                    src.vertices.push_back(v);
                    src.part.push_back(static_cast<uint8_t>(p));
                }
                for (uint32_t i : m.indices) indices.push_back(base + i);
            }
            src.indices = indices;
            GpuMesh& g = skinnedMeshes.emplace_back();
            g.vao = GlVertexArray::make();
            glBindVertexArray(g.vao);
            g.vbo = GlBuffer::make();
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PartVertex)), vertices.data(),
                         GL_STATIC_DRAW);
            const GLsizei stride = sizeof(PartVertex);
            auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, normal)));
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(offsetof(SkinnedVertex, joints)));
            glEnableVertexAttribArray(9);
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, weights)));
            glEnableVertexAttribArray(10);
            glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(PartVertex, part)));
            g.ibo = GlBuffer::make();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                         indices.data(), GL_STATIC_DRAW);
            g.indexCount = static_cast<GLsizei>(indices.size());
            g.vertexCount = static_cast<int>(vertices.size());
            glBindVertexArray(0);
        }
    // The stream the CPU skins into, its room for a crowd made once (a steady frame allocates nothing).
    size_t mostVertices = 0, mostIndices = 0;
    for (const SkinnedSource& src : skinnedSources) {
        mostVertices = std::max(mostVertices, src.vertices.size());
        mostIndices = std::max(mostIndices, src.indices.size());
    }
    streamVertices.reserve(mostVertices * 128);
    streamIndices.reserve(mostIndices * 128);
    streamJoints.reserve(kSkinJoints);
    for (GpuMesh& g : skinnedStream) {
        g.vao = GlVertexArray::make();
        glBindVertexArray(g.vao);
        g.vbo = GlBuffer::make();
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        const GLsizei stride = sizeof(StreamVertex);
        auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(StreamVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(StreamVertex, normal)));
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(StreamVertex, color)));
        g.ibo = GlBuffer::make();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBindVertexArray(0);
    }
    return true;
}

namespace {
uint8_t unit8(float x) { return static_cast<uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

int Renderer::Impl::skinIntoStream(const CameraItem& ci, bool faded, GpuMesh& stream) {
    streamVertices.clear();
    streamIndices.clear();
    const Frustum frustum(ci.viewProj);
    int figures = 0;
    for (const SkinnedDraw& d : skinned.draws()) {
        if ((d.alpha < 0.999f) != faded) continue;
        float sphere[16];
        Mat4 c = d.world * Mat4::trs({0, 1.0f, 0}, Quat::identity(), Vec3{1.9f, 1.9f, 1.9f});
        std::copy_n(c.m, 16, sphere);
        if (!frustum.sees(sphere)) continue;
        const SkinnedSource& src = skinnedSources[static_cast<size_t>(d.asset * kSkinVariants + d.variant)];
        const std::vector<int>& parts = skinned.parts(d.asset, d.variant);
        const size_t joints = skinned.assets()[static_cast<size_t>(d.asset)].joints.size();
        // Each joint's matrix into the world once; then a vertex is its joints' weighted sum.
        streamJoints.resize(joints);
        for (size_t j = 0; j < joints; ++j) streamJoints[j] = d.world * skinned.skin()[d.firstJoint + j];
        uint8_t colours[kSkinParts][4] = {};
        for (size_t p = 0; p < parts.size() && p < static_cast<size_t>(kSkinParts); ++p) {
            const Color& k = d.colors[static_cast<size_t>(parts[p])];
            colours[p][0] = unit8(k.r), colours[p][1] = unit8(k.g), colours[p][2] = unit8(k.b), colours[p][3] = unit8(d.alpha);
        }
        const auto base = static_cast<uint32_t>(streamVertices.size());
        for (size_t i = 0; i < src.vertices.size(); ++i) {
            const SkinnedVertex& v = src.vertices[i];
            float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const float w = v.weights[k];
                if (w <= 0) continue;
                const float* m = streamJoints[v.joints[k] < joints ? v.joints[k] : 0].m;
                const float x = v.position[0], y = v.position[1], z = v.position[2];
                p[0] += w * (m[0] * x + m[4] * y + m[8] * z + m[12]);
                p[1] += w * (m[1] * x + m[5] * y + m[9] * z + m[13]);
                p[2] += w * (m[2] * x + m[6] * y + m[10] * z + m[14]);
                const float a = v.normal[0], b = v.normal[1], e = v.normal[2];
                n[0] += w * (m[0] * a + m[4] * b + m[8] * e);
                n[1] += w * (m[1] * a + m[5] * b + m[9] * e);
                n[2] += w * (m[2] * a + m[6] * b + m[10] * e);
            }
            StreamVertex& o = streamVertices.emplace_back();
            std::copy_n(p, 3, o.position);
            std::copy_n(n, 3, o.normal);
            std::copy_n(colours[src.part[i]], 4, o.color);
        }
        for (uint32_t i : src.indices) streamIndices.push_back(base + i);
        ++figures;
    }
    glBindVertexArray(stream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamVertices.size() * sizeof(StreamVertex)),
                 streamVertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamIndices.size() * sizeof(uint32_t)),
                 streamIndices.data(), GL_STREAM_DRAW);
    glBindVertexArray(0);
    stream.indexCount = static_cast<GLsizei>(streamIndices.size());
    stream.vertexCount = static_cast<int>(streamVertices.size());
    return figures;
}

void Renderer::Impl::drawSkinnedOnCpu(Frame& f, const CameraItem& ci, const CameraLook& l, bool shadowed, bool faded) {
    GpuMesh& stream = skinnedStream[faded ? 1 : 0];
    unsigned& built = streamFrame[faded ? 1 : 0];
    if (built != renderSerial) {
        built = renderSerial;
        streamFigures[faded ? 1 : 0] = skinIntoStream(ci, faded, stream);
    }
    if (stream.indexCount == 0) return;
    if (faded) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    const MeshProgram& m = cpuSkinnedPrograms[shadowed ? 1 : 0];
    glUseProgram(m.id);
    setCameraUniforms(m, ci, l.air);
    glBindVertexArray(stream.vao);
    glDrawElements(GL_TRIANGLES, stream.indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    ++drawCalls;
    f.stats.skinnedFigures += streamFigures[faded ? 1 : 0];
    f.stats.vertices += stream.vertexCount;
    if (faded) {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

// The solid figures before the scene's batches (the sky then shades only
// what they leave); the ones faded out of the hero's way after everything,
// blended and leaving the depth as it is.
void Renderer::Impl::drawSkinned(Frame& f, const CameraItem& ci, const CameraLook& l, bool shadowed, bool faded) {
    if (!look.skinned || skinned.draws().empty()) return;
    if (skinOnCpu) {
        drawSkinnedOnCpu(f, ci, l, shadowed, faded);
        return;
    }
    bool any = false;
    for (const SkinnedDraw& d : skinned.draws()) any |= (d.alpha < 0.999f) == faded;
    if (!any) return;
    if (faded) {
        // After the sky, which leaves its own state.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    const SkinnedProgram& s = skinnedPrograms[shadowed ? 1 : 0];
    const MeshProgram& m = s.m;
    const Atmosphere& a = l.air;
    glUseProgram(m.id);
    setCameraUniforms(m, ci, a);
    const Frustum frustum(ci.viewProj);
    for (const SkinnedDraw& d : skinned.draws()) {
        if ((d.alpha < 0.999f) != faded) continue;
        // A figure's sphere: about its height across, centred a little above its middle.
        float sphere[16];
        Mat4 c = d.world * Mat4::trs({0, 1.0f, 0}, Quat::identity(), Vec3{1.9f, 1.9f, 1.9f});
        std::copy_n(c.m, 16, sphere);
        if (!frustum.sees(sphere)) continue;
        const GpuMesh& g = skinnedMeshes[static_cast<size_t>(d.asset * kSkinVariants + d.variant)];
        const std::vector<int>& parts = skinned.parts(d.asset, d.variant);
        const SkinnedAsset& asset = skinned.assets()[static_cast<size_t>(d.asset)];
        glUniformMatrix4fv(s.uModel, 1, GL_FALSE, d.world.m);
        glUniformMatrix4fv(s.uJoints, static_cast<GLsizei>(asset.joints.size()), GL_FALSE,
                           skinned.skin()[d.firstJoint].m);
        float colours[4 * kSkinParts] = {};
        for (size_t i = 0; i < parts.size() && i < static_cast<size_t>(kSkinParts); ++i) {
            const Color& c = d.colors[static_cast<size_t>(parts[i])];
            colours[i * 4] = c.r;
            colours[i * 4 + 1] = c.g;
            colours[i * 4 + 2] = c.b;
            colours[i * 4 + 3] = d.alpha;
        }
        glUniform4fv(s.uColor, kSkinParts, colours);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
        ++f.stats.skinnedFigures;
        f.stats.vertices += g.vertexCount;
    }
    glBindVertexArray(0);
    if (faded) {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

}  // namespace dw::client
