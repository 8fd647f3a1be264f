#pragma once
// GL names that delete themselves: a renderer's buffers, arrays, textures,
// targets and programs go with it, in any order, and a failed set-up leaks
// nothing. Needs the context that made them current when they go.
#include <epoxy/gl.h>

#include <utility>

namespace dw::client {

template <class Kind>
class GlName {
public:
    GlName() = default;
    ~GlName() { reset(); }
    GlName(GlName&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    GlName& operator=(GlName&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    // A new name of this kind.
    static GlName make() {
        GlName n;
        Kind::make(n.id_);
        return n;
    }
    // Deletes the name held and gives where a new one is written (a compiled program).
    GLuint& put() {
        reset();
        return id_;
    }
    void reset() {
        if (id_) Kind::free(id_);
        id_ = 0;
    }
    // Forgets the name without deleting it: after a lost context the number
    // may already belong to something the new context made.
    void release() { id_ = 0; }
    operator GLuint() const { return id_; }  // NOLINT: passed straight to GL calls

private:
    GLuint id_ = 0;
};

struct GlBufferKind {
    static void make(GLuint& id) { glGenBuffers(1, &id); }
    static void free(GLuint id) { glDeleteBuffers(1, &id); }
};
struct GlVertexArrayKind {
    static void make(GLuint& id) { glGenVertexArrays(1, &id); }
    static void free(GLuint id) { glDeleteVertexArrays(1, &id); }
};
struct GlTextureKind {
    static void make(GLuint& id) { glGenTextures(1, &id); }
    static void free(GLuint id) { glDeleteTextures(1, &id); }
};
struct GlFramebufferKind {
    static void make(GLuint& id) { glGenFramebuffers(1, &id); }
    static void free(GLuint id) { glDeleteFramebuffers(1, &id); }
};
struct GlRenderbufferKind {
    static void make(GLuint& id) { glGenRenderbuffers(1, &id); }
    static void free(GLuint id) { glDeleteRenderbuffers(1, &id); }
};
struct GlProgramKind {
    static void free(GLuint id) { glDeleteProgram(id); }
};

using GlBuffer = GlName<GlBufferKind>;
using GlVertexArray = GlName<GlVertexArrayKind>;
using GlTexture = GlName<GlTextureKind>;
using GlFramebuffer = GlName<GlFramebufferKind>;
using GlRenderbuffer = GlName<GlRenderbufferKind>;
using GlProgram = GlName<GlProgramKind>;  // made by Renderer::compileProgram into put()

}  // namespace dw::client
