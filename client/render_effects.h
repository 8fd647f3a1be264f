#pragma once
// The effects pass's GL state (render_effects.cpp): one program, one vertex
// layout, a buffer per frame parity so a software GL never waits on a draw
// still reading the last one.
#include <vector>

#include "client/gl_objects.h"
#include "client/particles.h"

namespace dw::client {

struct EffectsGl {
    GlProgram program;
    GLint uViewProj = -1, uTime = -1;
    GlVertexArray vao;
    GlBuffer buffers[2];
    size_t capacity[2] = {};
    bool failed = false;
    std::vector<EffectVertex> vertices;  // room for every effect, made once
};

}  // namespace dw::client
