// The world's effects through a camera: particles, blood on the ground, light
// thrown by shots and the curtain's shimmer, after the meshes, depth-tested
// and writing no depth, in one draw.
#include "client/render_passes.h"
#include "client/shaders.h"

#include <cstdio>

namespace dw::client {

void Renderer::Impl::drawEffects(Frame& f, const CameraItem& ci) {
    if (ci.camera->orthographic) return;  // the minimap shows no effects
    EffectsGl& E = effectsGl;
    if (E.failed) return;
    if (!E.program) {
        std::string error;
        if (!Renderer::compileProgram(shaders::effectVert, shaders::effectFrag, es, E.program.put(), &error)) {
            std::fprintf(stderr, "duskward: effects off: %s\n", error.c_str());
            E.failed = true;
            return;
        }
        E.uViewProj = glGetUniformLocation(E.program, "uViewProj");
        E.uTime = glGetUniformLocation(E.program, "uTime");
        E.vao = GlVertexArray::make();
        for (GlBuffer& b : E.buffers) b = GlBuffer::make();
        E.vertices.reserve(Particles::kMaxVertices);
    }
    E.vertices.clear();
    const Curtain* curtains = nullptr;
    const int n = look.curtains(curtains);
    look.particles().build(ci.position, ci.rotation * Vec3::right(), ci.rotation * Vec3::up(), curtains, n,
                           static_cast<float>(time), E.vertices);
    if (E.vertices.empty()) return;

    glUseProgram(E.program);
    glUniformMatrix4fv(E.uViewProj, 1, GL_FALSE, ci.viewProj.m);
    glUniform1f(E.uTime, static_cast<float>(std::fmod(time, 1000.0)));
    glBindVertexArray(E.vao);
    glBindBuffer(GL_ARRAY_BUFFER, E.buffers[parity]);
    const size_t bytes = E.vertices.size() * sizeof(EffectVertex);
    if (bytes > E.capacity[parity]) {
        E.capacity[parity] = std::max(bytes, Particles::kMaxVertices * sizeof(EffectVertex) / 4);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(E.capacity[parity]), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), E.vertices.data());
    const GLsizei stride = sizeof(EffectVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(E.vertices.size()));
    ++drawCalls;
    f.stats.effectQuads += static_cast<int>(E.vertices.size() / 6);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace dw::client
