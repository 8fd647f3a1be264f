#include "client/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "client/render_passes.h"
#include "client/shaders.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

namespace dw::client {

namespace {

// Linked programs kept between runs, where the driver can hand them out: a
// program's binary is read back instead of compiling its sources again. A file
// is named and checked by a hash of the driver and the sources, so a new
// driver or a changed shader compiles afresh.
std::string gProgramCache;  // the folder; empty: no cache
int gFromCache = 0;
// The quality tier's defines, before every program's own (client/quality.h).
std::string gTierDefines;

uint64_t fnv1a(uint64_t h, const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string glText(GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? reinterpret_cast<const char*>(s) : "";
}

#ifdef __EMSCRIPTEN__
// A browser names its GL "WebKit WebGL"; the chip's own name (SwiftShader, a
// phone's GPU) is behind an extension that most browsers grant.
EM_JS(void, webglUnmaskedRenderer, (char* out, int size), {
    var s = "";
    try {
        var gl = GLctx;
        var ext = gl && gl.getExtension("WEBGL_debug_renderer_info");
        if (ext) s = String(gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) || "");
    } catch (e) {
    }
    stringToUTF8(s, out, size);
});
#endif

// The GL's renderer, by the chip's name where the browser hides it.
std::string rendererName() {
#ifdef __EMSCRIPTEN__
    char unmasked[256] = {};
    webglUnmaskedRenderer(unmasked, sizeof unmasked);
    if (unmasked[0]) return unmasked;
#endif
    return glText(GL_RENDERER);
}

#ifdef __EMSCRIPTEN__
// WebGL has no program binaries.
bool binariesAvailable() { return false; }
bool loadBinary(const std::filesystem::path&, uint64_t, GLuint&) { return false; }
void saveBinary(const std::filesystem::path&, uint64_t, GLuint) {}
#else
bool binariesAvailable() {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

constexpr char kBinaryMagic[4] = {'D', 'W', 'P', 'B'};
constexpr std::uintmax_t kMaxBinaryBytes = 64u << 20;

struct BinaryHead {
    char magic[4];
    uint32_t format;
    uint64_t sources;
    uint64_t length;
};

bool loadBinary(const std::filesystem::path& file, uint64_t sources, GLuint& out) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size < sizeof(BinaryHead) || size > kMaxBinaryBytes) return false;
    std::ifstream in(file, std::ios::binary);
    BinaryHead h{};
    std::vector<char> blob;
    bool ok = in.read(reinterpret_cast<char*>(&h), sizeof h) && std::equal(h.magic, h.magic + 4, kBinaryMagic) &&
              h.sources == sources && h.length == size - sizeof h;
    if (ok) {
        blob.resize(static_cast<size_t>(h.length));
        ok = static_cast<bool>(in.read(blob.data(), static_cast<std::streamsize>(blob.size())));
    }
    GLint linked = 0;
    GLuint p = 0;
    if (ok) {
        p = glCreateProgram();
        glProgramBinary(p, h.format, blob.data(), static_cast<GLsizei>(blob.size()));
        while (glGetError() != GL_NO_ERROR) {}  // a format the driver no longer takes
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
    }
    if (!linked) {
        if (p) glDeleteProgram(p);
        in.close();
        std::filesystem::remove(file, ec);  // stale or damaged: compiled and written again
        return false;
    }
    out = p;
    return true;
}

void saveBinary(const std::filesystem::path& file, uint64_t sources, GLuint p) {
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    BinaryHead h{{}, 0, sources, 0};
    std::copy(kBinaryMagic, kBinaryMagic + 4, h.magic);
    std::vector<char> blob(static_cast<size_t>(std::max(0, length)));
    GLsizei got = 0;
    GLenum format = 0;
    if (length > 0) glGetProgramBinary(p, length, &got, &format, blob.data());
    while (glGetError() != GL_NO_ERROR) {}
    if (got <= 0) return;
    h.format = format;
    h.length = static_cast<uint64_t>(got);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
    // Written whole, then renamed: another run never reads half a file.
    std::filesystem::path tmp = file;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(blob.data(), got);
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}
#endif

std::string header(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

// The mesh program's kinds of surface, and the sky's two.
const char* const kMeshDefines[kMeshPrograms] = {
    "", "#define LOOK_GROUND 1\n", "#define LOOK_GLOW 1\n",
    "#define LOOK_SHADOW 1\n", "#define LOOK_GROUND 1\n#define LOOK_SHADOW 1\n"};
const char* const kSkyDefines[2] = {"", "#define SKY_FAR_GROUND 1\n"};

bool compile(GLenum kind, const std::string& src, GLuint& out, std::string* error) {
    GLuint s = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return false;
    }
    out = s;
    return true;
}

}  // namespace

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() {
    // Programs compiled later (portraits, the world's) go to the cache of a renderer that is still there.
    if (!programCache.empty() && gProgramCache == programCache) gProgramCache.clear();
}

void Renderer::abandonContext() {
    Impl& I = *impl_;
    for (GlProgram* p : {&I.copyProgram, &I.pictureProgram, &I.flatProgram}) p->release();
    for (auto& m : I.meshPrograms) m.id.release();
    for (auto& s : I.skyPrograms) s.surface.id.release();
    for (auto& k : I.skies) k.texture.release();
    I.lowFbo.release();
    I.lowColor.release();
    I.lowDepth.release();
    I.lowW = I.lowH = 0;
    I.casterBuffer.release();
    I.casterCapacity = 0;
    I.atlasTexture.release();
    for (GlBuffer& b : I.instanceBuffers) b.release();
    for (GlBuffer& b : I.flatBuffers) b.release();
    I.instanceBuffer = 0;
    I.flatVao.release();
    I.skyVao.release();
    I.skyBuffer.release();
    for (auto& [key, m] : I.meshes) {
        m.vao.release();
        m.vbo.release();
        m.ibo.release();
    }
    I.meshes.clear();
    for (auto& sp : I.skinnedPrograms) sp.m.id.release();
    for (auto& m : I.cpuSkinnedPrograms) m.id.release();
    for (auto& m : I.skinnedStream) {
        m.vao.release();
        m.vbo.release();
        m.ibo.release();
    }
    for (auto& m : I.skinnedMeshes) {
        m.vao.release();
        m.vbo.release();
        m.ibo.release();
    }
    I.skinnedMeshes.clear();
    I.effectsGl.program.release();
    I.effectsGl.vao.release();
    for (GlBuffer& b : I.effectsGl.buffers) b.release();
    I.shadow.abandon();
    for (auto& p : I.world.programs) p.id.release();
    for (auto& p : I.world.primitives) {
        p.vao.release();
        p.vbo.release();
        p.ibo.release();
    }
    I.world.primitives.clear();
    for (GlTexture& t : I.world.textures) t.release();
    I.world.textures.clear();
    I.world.white.release();
    I.world.flatNormal.release();
    I.world.instances.release();
    I.world.active = -1;
    I.world.met = {};
    I.portraits.abandon();
}

const char* Renderer::meshVertexShader() { return shaders::meshVert; }
const char* Renderer::meshFragmentShader() { return shaders::meshFrag; }
const char* Renderer::flatVertexShader() { return shaders::flatVert; }
const char* Renderer::flatFragmentShader() { return shaders::flatFrag; }
const char* Renderer::skyVertexShader() { return shaders::skyVert; }
const char* Renderer::skyFragmentShader() { return shaders::skyFrag; }
const char* Renderer::copyVertexShader() { return shaders::copyVert; }
const char* Renderer::copyFragmentShader() { return shaders::copyFrag; }
const char* Renderer::pictureFragmentShader() { return shaders::pictureFrag; }
const char* Renderer::skinnedVertexShader() { return shaders::skinnedVert; }

int Renderer::meshProgramCount() { return kMeshPrograms; }
const char* Renderer::meshProgramDefines(int i) { return kMeshDefines[std::clamp(i, 0, kMeshPrograms - 1)]; }
const char* Renderer::skyFarGroundDefines() { return kSkyDefines[1]; }

bool Renderer::compileProgram(const char* vs, const char* fs, bool es, unsigned& program, std::string* error,
                              const char* defines) {
    GLuint v = 0, f = 0;
    const std::string head = header(es) + gTierDefines + (defines ? defines : "");
    const std::string vsText = head + vs, fsText = head + fs;
    std::filesystem::path cached;
    uint64_t sources = 0;
    if (!gProgramCache.empty() && binariesAvailable()) {
        sources = fnv1a(14695981039346656037ull, glText(GL_VENDOR) + '\n' + glText(GL_RENDERER) + '\n' + glText(GL_VERSION));
        sources = fnv1a(fnv1a(fnv1a(sources, vsText), std::string(1, '\0')), fsText);
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(sources));
        cached = std::filesystem::path(gProgramCache) / name;
        if (loadBinary(cached, sources, program)) {
            ++gFromCache;
            return true;
        }
    }
    if (!compile(GL_VERTEX_SHADER, vsText, v, error)) return false;
    if (!compile(GL_FRAGMENT_SHADER, fsText, f, error)) {
        glDeleteShader(v);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
#ifndef __EMSCRIPTEN__
    if (!cached.empty()) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return false;
    }
    if (!cached.empty()) saveBinary(cached, sources, p);
    program = p;
    return true;
}

// The programs of the lit path, built with the tier's defines: the meshes', the
// figures' and the sky's.
bool Renderer::compileLit(std::string* error) {
    Impl& I = *impl_;
    const bool es = I.es;
    gTierDefines = I.quality.shaderDefines();
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    bool ok = true;
    for (int i = 0; ok && i < kMeshPrograms; ++i) {
        Impl::MeshProgram& m = I.meshPrograms[i];
        ok = compileProgram(shaders::meshVert, shaders::meshFrag, es, m.id.put(), error, kMeshDefines[i]);
        if (ok) m.locate();
    }
    glUseProgram(0);
    ok = ok && I.initSkinned(error) && I.initWorldModels(error);
    for (int i = 0; ok && i < 2; ++i) {
        Impl::SkyProgram& k = I.skyPrograms[i];
        ok = compileProgram(shaders::skyVert, shaders::skyFrag, es, k.surface.id.put(), error, kSkyDefines[i]);
        if (!ok) break;
        k.surface.locate();
        const GLuint id = k.surface.id;
        k.uBand = u(id, "uBand");
        k.uForward = u(id, "uForward");
        k.uRight = u(id, "uRight");
        k.uUp = u(id, "uUp");
        k.uTan = u(id, "uTan");
        k.uZenith = u(id, "uZenith");
        k.uHorizon = u(id, "uHorizon");
        k.uGround = u(id, "uGround");
        k.uSun = u(id, "uSkySun");
        k.uSunColor = u(id, "uSkySunColor");
        k.uSunDisc = u(id, "uSkySunDisc");
        k.uGroundY = u(id, "uGroundY");
        k.uGroundColour = u(id, "uGroundColour");
    }
    glUseProgram(0);
    gTierDefines.clear();
    return ok;
}

QualityTier Renderer::qualityTier() const { return impl_->quality.tier; }

void Renderer::applyQualityFlags() {
    const QualityLevel& q = impl_->quality;
    skinnedFigures = q.skinnedFigures;
    figureDetail = q.figureDetail;
    worldModels = q.worldModels;
    if (const char* world = std::getenv("DUSKWARD_WORLD")) worldModels = std::string(world) != "boxes";
    if (const char* figures = std::getenv("DUSKWARD_FIGURES")) skinnedFigures = std::string(figures) != "articulated";
}

void Renderer::setQuality(QualityChoice choice) {
    qualityChoice_ = choice;
    Impl& I = *impl_;
    const QualityTier tier =
        resolveQuality(qualityOverride_ != QualityChoice::Auto ? qualityOverride_ : choice, detectedTier_);
    if (tier == I.quality.tier || !I.copyProgram) {
        I.quality = qualityLevel(tier);
        applyQualityFlags();
        return;
    }
    I.quality = qualityLevel(tier);
    applyQualityFlags();
    std::string error;
    if (!compileLit(&error)) std::fprintf(stderr, "duskward: the %s tier's shaders: %s\n", tierName(tier), error.c_str());
    // A map of the new size, drawn again at the next frame.
    I.shadow.~ShadowMap();
    new (&I.shadow) ShadowMap();
    I.shadowFailed = false;
    I.shadowSignature = 0;
}

bool Renderer::init(std::string* error, bool es) {
    Impl& I = *impl_;
    I.es = es;
    gProgramCache = programCache;
    gFromCache = 0;
    if (!compileProgram(shaders::copyVert, shaders::copyFrag, es, I.copyProgram.put(), error)) return false;
    if (!compileProgram(shaders::flatVert, shaders::pictureFrag, es, I.pictureProgram.put(), error)) return false;
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    detectedTier_ = detectQuality(rendererName(), glText(GL_VENDOR));
    if (const char* q = std::getenv("DUSKWARD_QUALITY")) {
        QualityChoice c;
        if (parseQualityChoice(q, c)) qualityOverride_ = c;
        else std::fprintf(stderr, "duskward: DUSKWARD_QUALITY=%s is none of auto, low, medium, high\n", q);
    }
    I.quality = qualityLevel(resolveQuality(qualityOverride_ != QualityChoice::Auto ? qualityOverride_ : qualityChoice_,
                                            detectedTier_));
    applyQualityFlags();
    if (!compileLit(error)) return false;
    glUseProgram(0);
    {
        const std::string gl = glText(GL_RENDERER);
        skinFiguresOnCpu = gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
                           gl.find("SwiftShader") != std::string::npos;
        if (const char* where = std::getenv("DUSKWARD_SKINNING")) skinFiguresOnCpu = std::string(where) == "cpu";
    }
    if (!compileProgram(shaders::flatVert, shaders::flatFrag, es, I.flatProgram.put(), error)) return false;
    I.uFlatMatrix = u(I.flatProgram, "uMatrix");
    I.uAtlas = u(I.flatProgram, "uAtlas");
    I.uPictureMatrix = u(I.pictureProgram, "uMatrix");
    I.uPicture = u(I.pictureProgram, "uPicture");
    glUseProgram(I.pictureProgram);
    glUniform1i(I.uPicture, 0);
    glUseProgram(0);
    I.uCopyScene = u(I.copyProgram, "uScene");

    std::string fontError;
    if (!font_.load(DUSKWARD_FONT, &fontError)) {
        if (error) *error = fontError;
        return false;
    }
    I.font = &font_;
    I.atlasTexture = GlTexture::make();
    glBindTexture(GL_TEXTURE_2D, I.atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasWidth(), font_.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    for (GlBuffer& b : I.instanceBuffers) b = GlBuffer::make();
    I.flatVao = GlVertexArray::make();
    for (GlBuffer& b : I.flatBuffers) b = GlBuffer::make();

    I.skyVao = GlVertexArray::make();
    glBindVertexArray(I.skyVao);
    I.skyBuffer = GlBuffer::make();
    glBindBuffer(GL_ARRAY_BUFFER, I.skyBuffer);
    const float tri[] = {-1, -1, 1, -1, -1, 1, 1, 1};  // a strip over the viewport (the band's height)
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "GL error during set-up: " + std::to_string(err);
        return false;
    }
    fromCache_ = gFromCache;
    return true;
}

// ------------------------------------------------------------------ the frame
//
// One frame, pass by pass. Scene traversal first (what is drawn, from where;
// render_lists.cpp): collect walks the active tree once, cameras sets up each
// camera's viewport and matrices, cull and batch packs what each camera sees
// into one instance buffer. Then drawing: the world through each camera
// (render_meshes.cpp, with render_sky.cpp and render_shadows.cpp), then screen
// space over everything (render_screen.cpp): the overlays over characters
// (render_overlays.cpp), the scene's widgets (render_widgets.cpp), and the
// client's own overlays. Screen space is one draw at the end.

void Renderer::render(Engine& engine, int width, int height, const OverlayState& overlay) {
    Impl& I = *impl_;
    Impl::Frame f{engine, engine.scene(), std::max(1, width), std::max(1, height), overlay, stats_};
    f.fovScale = fieldOfViewScale;
    f.resScale = std::isfinite(resolutionScale) ? std::clamp(resolutionScale, 0.25f, 1.0f) : 1.0f;
    stats_ = {};
    I.drawCalls = 0;
    I.portraitsDrawn = 0;

    I.prepareSkies(engine);
    I.duskScene = f.scene && f.scene->name().rfind("wave", 0) == 0;
    I.look.skinned = skinnedFigures && I.prepareSkinned(engine) ? &I.skinned : nullptr;
    I.skinned.detail = figureDetail;
    I.skinOnCpu = skinFiguresOnCpu;
    ++I.renderSerial;
    I.meetWorldModels(f, worldModels);
    I.collect(f);
    I.prepareWorldModels(f);
    I.setUpCameras(f);
    I.addLook(f);
    I.cullAndBatch(f);
    I.preparePortraits(f);
    stats_.traversalMs = msSince(f.start);

    f.drawStart = Clock::now();
    I.beginDrawing(f);
    for (const CameraItem& ci : I.cameras) I.drawWorld(f, ci);
    I.beginScreen(f);
    I.drawCharacterOverlays(f);
    I.drawFeedback(f);
    I.drawWidgets(f);
    I.drawClientOverlays(f);
    I.endFrame(f, measureGpu);
}

bool Renderer::readPixels(int width, int height, std::vector<uint8_t>& rgb) const {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = raw.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return true;
}

RenderTarget::~RenderTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    GLuint rbs[3] = {color_, depth_, resolveColor_};
    for (GLuint rb : rbs)
        if (rb) glDeleteRenderbuffers(1, &rb);
}

bool RenderTarget::create(int width, int height, std::string* error, int samples) {
    width_ = width;
    height_ = height;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));
    auto storage = [&](GLenum format) {
        if (samples_ > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    storage(GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    storage(GL_DEPTH_COMPONENT24);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE && samples_ > 1) {
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "offscreen target incomplete (" + std::to_string(status) + ")";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

void RenderTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void RenderTarget::resolve() const {
    if (samples_ <= 1) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
}
void RenderTarget::bindWindow() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string* error) {
    if (rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        if (error) *error = "image smaller than its size";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace dw::client
