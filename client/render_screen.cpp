// Screen space: the flat lists the painter fills, the lower-resolution view
// stretched over the window, text, and the frame's one screen draw.
#include "client/render_passes.h"

#include <algorithm>

namespace dw::client {

void Renderer::Impl::drawFlat(const Mat4& matrix) {
    if (flat.empty()) return;
    glUseProgram(flatProgram);
    glUniformMatrix4fv(uFlatMatrix, 1, GL_FALSE, matrix.m);
    glBindVertexArray(flatVao);
    int slot = parity * kFlatPerFrame + std::min(flatUsed++, kFlatPerFrame - 1);
    glBindBuffer(GL_ARRAY_BUFFER, flatBuffers[slot]);
    size_t bytes = flat.size() * sizeof(FlatVertex);
    if (bytes > flatCapacity[slot]) {
        flatCapacity[slot] = std::max(bytes, flatCapacity[slot] * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatCapacity[slot]), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), flat.data());
    bindFlatLayout();
    // One draw per run of one texture.
    size_t from = 0;
    for (auto [at, texture] : flatTextures) {
        if (at > from) {
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(from), static_cast<GLsizei>(at - from));
            ++drawCalls;
        }
        const bool picture = texture != atlasTexture;
        glUseProgram(picture ? pictureProgram : flatProgram);
        if (picture) glUniformMatrix4fv(uPictureMatrix, 1, GL_FALSE, matrix.m);
        glBindTexture(GL_TEXTURE_2D, texture);
        from = at;
    }
    if (flat.size() > from) {
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(from), static_cast<GLsizei>(flat.size() - from));
        ++drawCalls;
    }
    if (!flatTextures.empty()) {
        glUseProgram(flatProgram);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
    }
    flatTextures.clear();
    flat.clear();
}

// The texture the flat vertices from here on sample.
void Renderer::Impl::useTexture(GLuint texture) {
    const GLuint now = flatTextures.empty() ? atlasTexture : flatTextures.back().second;
    if (texture == now) return;
    if (!flatTextures.empty() && flatTextures.back().first == flat.size()) flatTextures.back().second = texture;
    else flatTextures.push_back({flat.size(), texture});
}

// Hero `hero`'s portrait over `r`, if its look is known.
bool Renderer::Impl::heroPortrait(int hero, const Rect& r, float alpha) {
    Rect uv;
    if (!portraits.cell(hero, uv)) return false;
    useTexture(portraits.texture());
    quad({r.x, r.y, 0}, {r.x + r.w, r.y, 0}, {r.x + r.w, r.y + r.h, 0}, {r.x, r.y + r.h, 0}, {1, 1, 1, alpha}, kSolid,
         uv.x, uv.y, uv.x + uv.w, uv.y + uv.h);
    useTexture(atlasTexture);
    ++portraitsDrawn;
    return true;
}

void Renderer::Impl::bindFlatLayout() {
    const GLsizei stride = sizeof(FlatVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
}

// ------------------------------------------------------------------ screen space


bool Renderer::Impl::bindLowResolution(const Frame& f) {
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.width) * f.resScale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.height) * f.resScale)));
    if (!lowFbo || w != lowW || h != lowH) {
        if (!lowFbo) {
            lowFbo = GlFramebuffer::make();
            lowColor = GlTexture::make();
            lowDepth = GlRenderbuffer::make();
        }
        glBindTexture(GL_TEXTURE_2D, lowColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, lowDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, lowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, lowColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, lowDepth);
        lowW = w;
        lowH = h;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(windowFbo));
            lowW = lowH = 0;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, lowFbo);
    return true;
}

// Pixels over the whole window, blended, no depth; the inset views framed.
void Renderer::Impl::beginScreen(Frame& f) {
    f.screenStart = Clock::now();
    glDisable(GL_SCISSOR_TEST);
    if (f.resScale < 1) {
        // The 3D view, stretched over the window; the widgets then draw sharp on top.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(windowFbo));
        glViewport(0, 0, f.width, f.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(copyProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, lowColor);
        glUniform1i(uCopyScene, 0);
        glBindVertexArray(skyVao);  // the viewport's strip
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++drawCalls;
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        glUseProgram(flatProgram);
        f.screenStart = Clock::now();  // the copy is GL work, not building the screen's geometry
    }
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    f.s = layoutScale(f.width, f.height);
    for (const Rect& r : insets) frame({r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 2, {0.05f, 0.05f, 0.07f, 0.9f});
}

void Renderer::Impl::text(const std::string& str, const Rect& r, float px, int align, Color c, bool wrap) {
    if (str.empty() || px < 1) return;
    static constexpr Color shadow{0, 0, 0, 0.55f};
    glyphs.clear();
    font->block(str, r.x, r.w, r.y + r.h * 0.5f, px, align, wrap, glyphs);
    float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    if (lum > 0.45f) glyphRun(glyphs, {shadow.r, shadow.g, shadow.b, shadow.a * c.a}, {px * 0.06f, -px * 0.06f});
    glyphRun(glyphs, c);
}

// ------------------------------------------------------------------ end of the frame


// Screen space in one draw; the frame's timings: building overlay geometry
// counts as traversal, the rest of the drawing as submission.
void Renderer::Impl::endFrame(Frame& f, bool measureGpu) {
    f.overlayMs += msSince(f.screenStart);
    drawFlat(Mat4::pixels(static_cast<float>(f.width), static_cast<float>(f.height)));
    glBindVertexArray(0);

    f.stats.traversalMs += f.overlayMs;
    f.stats.submitMs = msSince(f.drawStart) - f.overlayMs;
    f.stats.drawCalls = drawCalls;
    f.stats.portraits = portraitsDrawn;
    if (measureGpu) {
        auto tg = Clock::now();
        glFinish();
        f.stats.gpuMs = msSince(tg);
    }
}

}  // namespace dw::client
