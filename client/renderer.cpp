#include "client/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_map>

#include "client/house_ads.h"
#include "client/input_map.h"
#include "client/mesh.h"
#include "client/notice_overlay.h"
#include "client/ui_layout.h"
#include "engine/components.h"
#include "engine/scene.h"
#include "engine/ui.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

namespace dw::client {

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ------------------------------------------------------------------ shaders

const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
// Constant over an instance.
flat out vec4 vColor;
flat out float vEmissive;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    // Normals under a scale: R·S⁻¹·n, which is mat3(m)·(n / s²).
    vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vWorld = w.xyz;
    vColor = iColor;
    vEmissive = iParams.x;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFS = R"(
in vec3 vWorld;
in vec3 vNormal;
flat in vec4 vColor;
flat in float vEmissive;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 base = vColor.rgb;
    // A faint two-metre checker on upward faces: the ground reads as ground and
    // movement over it shows.
    if (n.y > 0.9) {
        vec2 c = floor(vWorld.xz * 0.5);
        base *= 0.95 + 0.05 * mod(c.x + c.y, 2.0);
    }
    float diff = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 v = normalize(uCamPos - vWorld);
    vec3 h = normalize(v + uSunDir);
    float specular = pow(max(dot(n, h), 0.0), 24.0) * 0.12;
    vec3 lit = base * (ambient + uSunColor * diff) + uSunColor * specular;
    lit = mix(lit, base, vEmissive);
    float d = length(vWorld - uCamPos) * uFogDensity;
    float fog = 1.0 - exp(-d * d);
    lit = mix(lit, uFogColor, fog * (1.0 - 0.6 * vEmissive));
    fragColor = vec4(lit, vColor.a);
}
)";

// World and screen overlays: solid shapes, glyphs from the atlas, discs and rings.
const char* kFlatVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform mat4 uMatrix;
out vec2 vUV;
out vec4 vColor;
out float vMode;
void main() {
    vUV = aUV;
    vColor = aColor;
    vMode = aMode;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

const char* kFlatFS = R"(
in vec2 vUV;
in vec4 vColor;
in float vMode;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
    float a = 1.0;
    if (vMode > 0.5 && vMode < 1.5) {
        a = texture(uAtlas, vUV).r;
    } else if (vMode > 1.5) {
        float d = length(vUV);
        float aa = max(fwidth(d), 1e-4);
        a = 1.0 - smoothstep(1.0 - aa, 1.0, d);
        if (vMode > 2.5) a *= smoothstep(0.8 - aa, 0.8, d);
        if (vMode > 3.5) a *= 1.0 - d * d;  // soft blob
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// The sky behind a perspective camera: a gradient by the view ray's height.
const char* kSkyVS = R"(
layout(location = 0) in vec2 aPos;
out vec2 vNdc;
void main() {
    vNdc = aPos;
    gl_Position = vec4(aPos, 0.999, 1.0);
}
)";

const char* kSkyFS = R"(
in vec2 vNdc;
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uTan;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 dir = normalize(uForward + vNdc.x * uTan.x * uRight + vNdc.y * uTan.y * uUp);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.55)) : mix(uHorizon, uGround, min(1.0, -dir.y * 6.0));
    fragColor = vec4(c, 1.0);
}
)";

std::string header(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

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

// ------------------------------------------------------------------ draw lists

struct Instance {
    float model[16];
    float color[4];
    float params[4];
};

struct FlatVertex {
    float x, y, z, u, v, r, g, b, a, mode;
};

enum FlatMode { kSolid = 0, kGlyph = 1, kDisc = 2, kRing = 3, kBlob = 4 };

struct CameraItem {
    Camera* camera;
    Vec3 position;
    Quat rotation;
    size_t order;
    Rect vp{};
    Mat4 viewProj{};
    bool full = false;
    size_t batchFirst = 0, batchCount = 0;
};

// The six planes of a view-projection's frustum (a·x + b·y + c·z + d ≥ 0 inside).
struct Frustum {
    float p[6][4];
    explicit Frustum(const Mat4& m) {
        for (int i = 0; i < 3; ++i)
            for (int sign = 0; sign < 2; ++sign) {
                float* q = p[i * 2 + sign];
                float k = sign ? -1.0f : 1.0f;
                for (int c = 0; c < 4; ++c) q[c] = m.at(3, c) + k * m.at(i, c);
                float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (len > 0)
                    for (float& v : std::span<float>(q, 4)) v /= len;
            }
    }
    static float radius(const float* model) {
        // The unit shape's bounding sphere, carried by the instance's matrix.
        return 0.5f * std::sqrt(model[0] * model[0] + model[1] * model[1] + model[2] * model[2] +
                                model[4] * model[4] + model[5] * model[5] + model[6] * model[6] +
                                model[8] * model[8] + model[9] * model[9] + model[10] * model[10]);
    }
    bool sees(const float* model) const {
        float cx = model[12], cy = model[13], cz = model[14], r = radius(model);
        for (const auto& q : p)
            if (q[0] * cx + q[1] * cy + q[2] * cz + q[3] < -r) return false;
        return true;
    }
};

struct LineItem {
    LineRenderer* line;
    Mat4 world;
};

struct TextItem {
    Text3D* text;
    Mat4 world;
    Vec3 position;
    bool billboard;
};

struct CharacterItem {
    SceneObject* object;
    Vec3 position;
    float top;
    HealthInfo health;
    std::string name;
    int side;
    bool hasSide;
};

Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color mixColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

int intField(const SceneObject& o, std::string_view name, bool& found) {
    for (auto& c : o.components())
        if (const FieldInfo* f = c->type().field(name); f && f->kind == FieldKind::Int) {
            found = true;
            return *static_cast<int*>(f->address(*c));
        }
    found = false;
    return 0;
}

}  // namespace

// ------------------------------------------------------------------ GL state

struct Renderer::Impl {
    bool es = false;
    GLuint meshProgram = 0, flatProgram = 0, skyProgram = 0;
    GLint uViewProj = -1, uCamPos = -1, uSunDir = -1, uSunColor = -1, uSkyAmbient = -1, uGroundAmbient = -1,
          uFogColor = -1, uFogDensity = -1;
    GLint uFlatMatrix = -1, uAtlas = -1;
    GLint uSkyForward = -1, uSkyRight = -1, uSkyUp = -1, uSkyTan = -1, uZenith = -1, uHorizon = -1, uSkyGround = -1;
    GLuint atlasTexture = 0;
    // Streamed buffers are never rewritten while a draw of this or the previous
    // frame may still read them: a software GL would otherwise wait for it.
    static constexpr int kFlatPerFrame = 8;
    GLuint instanceBuffers[2] = {};
    size_t instanceCapacity[2] = {};
    GLuint instanceBuffer = 0;
    GLuint flatVao = 0;
    GLuint flatBuffers[2 * kFlatPerFrame] = {};
    size_t flatCapacity[2 * kFlatPerFrame] = {};
    int parity = 0, flatUsed = 0;
    GLuint skyVao = 0, skyBuffer = 0;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        int vertexCount = 0;
    };
    std::unordered_map<int, GpuMesh> meshes;
    std::unordered_map<int, ShapeFit> fits;  // a representative fit per mesh key

    // Per-frame lists, kept to reuse their storage.
    std::unordered_map<int, std::vector<Instance>> opaque, transparent;
    std::vector<Instance> packed;
    struct Batch { int key; size_t first, count; bool transparent; };
    std::vector<Batch> batches;
    std::vector<CameraItem> cameras;
    std::vector<LineItem> lines;
    std::vector<TextItem> texts;
    std::vector<CharacterItem> characters;
    std::vector<FlatVertex> flat;
    std::vector<GlyphQuad> glyphs;
    int drawCalls = 0;

    ~Impl() {
        for (auto& [k, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteBuffers(2, instanceBuffers);
        glDeleteBuffers(2 * kFlatPerFrame, flatBuffers);
        if (flatVao) glDeleteVertexArrays(1, &flatVao);
        if (skyBuffer) glDeleteBuffers(1, &skyBuffer);
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        if (atlasTexture) glDeleteTextures(1, &atlasTexture);
        for (GLuint p : {meshProgram, flatProgram, skyProgram})
            if (p) glDeleteProgram(p);
    }

    GpuMesh& mesh(int key) {
        auto it = meshes.find(key);
        if (it != meshes.end()) return it->second;
        Mesh m = makeMesh(fits[key]);
        GpuMesh g;
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(float)), m.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &g.ibo);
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
        return meshes[key] = g;
    }

    void pointInstances(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const size_t stride = sizeof(Instance);
        for (GLuint a = 0; a < 6; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(first * stride + a * 4 * sizeof(float)));
    }

    void drawFlat(const Mat4& matrix) {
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
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flat.size()));
        ++drawCalls;
        flat.clear();
    }

    void bindFlatLayout() {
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

    // --- flat geometry builders
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col, float mode, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1) {
        FlatVertex va{a.x, a.y, a.z, u0, v0, col.r, col.g, col.b, col.a, mode};
        FlatVertex vb{b.x, b.y, b.z, u1, v0, col.r, col.g, col.b, col.a, mode};
        FlatVertex vc{c.x, c.y, c.z, u1, v1, col.r, col.g, col.b, col.a, mode};
        FlatVertex vd{d.x, d.y, d.z, u0, v1, col.r, col.g, col.b, col.a, mode};
        flat.insert(flat.end(), {va, vb, vc, va, vc, vd});
    }
    void star(Vec2 c, float radius, Color col) {
        for (int i = 0; i < 10; ++i) {
            auto pt = [&](int k) {
                float a = kPi * 0.5f + static_cast<float>(k) * kPi / 5.0f;
                float r = k % 2 ? radius * 0.45f : radius;
                return Vec3{c.x + std::cos(a) * r, c.y + std::sin(a) * r, 0};
            };
            Vec3 a = pt(i), b = pt(i + 1);
            FlatVertex v0{c.x, c.y, 0, 0, 0, col.r, col.g, col.b, col.a, kSolid};
            FlatVertex v1{a.x, a.y, 0, 0, 0, col.r, col.g, col.b, col.a, kSolid};
            FlatVertex v2{b.x, b.y, 0, 0, 0, col.r, col.g, col.b, col.a, kSolid};
            flat.insert(flat.end(), {v0, v1, v2});
        }
    }
    void rect(const Rect& r, Color c) {
        if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
        quad({r.x, r.y, 0}, {r.x + r.w, r.y, 0}, {r.x + r.w, r.y + r.h, 0}, {r.x, r.y + r.h, 0}, c, kSolid);
    }
    void frame(const Rect& r, float t, Color c) {
        rect({r.x, r.y, r.w, t}, c);
        rect({r.x, r.y + r.h - t, r.w, t}, c);
        rect({r.x, r.y + t, t, r.h - 2 * t}, c);
        rect({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c);
    }
    void disc(Vec2 centre, float radius, Color c, float mode = kDisc) {
        quad({centre.x - radius, centre.y - radius, 0}, {centre.x + radius, centre.y - radius, 0},
             {centre.x + radius, centre.y + radius, 0}, {centre.x - radius, centre.y + radius, 0}, c, mode, -1, -1, 1, 1);
    }
    void glyphRun(const std::vector<GlyphQuad>& gs, Color c, Vec2 shift = {}) {
        for (auto& g : gs)
            quad({g.x0 + shift.x, g.y0 + shift.y, 0}, {g.x1 + shift.x, g.y0 + shift.y, 0},
                 {g.x1 + shift.x, g.y1 + shift.y, 0}, {g.x0 + shift.x, g.y1 + shift.y, 0}, c, kGlyph, g.u0, g.v0, g.u1,
                 g.v1);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const char* Renderer::meshVertexShader() { return kMeshVS; }
const char* Renderer::meshFragmentShader() { return kMeshFS; }
const char* Renderer::flatVertexShader() { return kFlatVS; }
const char* Renderer::flatFragmentShader() { return kFlatFS; }
const char* Renderer::skyVertexShader() { return kSkyVS; }
const char* Renderer::skyFragmentShader() { return kSkyFS; }

bool Renderer::compileProgram(const char* vs, const char* fs, bool es, unsigned& program, std::string* error) {
    GLuint v = 0, f = 0;
    if (!compile(GL_VERTEX_SHADER, header(es) + vs, v, error)) return false;
    if (!compile(GL_FRAGMENT_SHADER, header(es) + fs, f, error)) {
        glDeleteShader(v);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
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
    program = p;
    return true;
}

bool Renderer::init(std::string* error, bool es) {
    Impl& I = *impl_;
    I.es = es;
    if (!compileProgram(kMeshVS, kMeshFS, es, I.meshProgram, error)) return false;
    if (!compileProgram(kFlatVS, kFlatFS, es, I.flatProgram, error)) return false;
    if (!compileProgram(kSkyVS, kSkyFS, es, I.skyProgram, error)) return false;
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    I.uViewProj = u(I.meshProgram, "uViewProj");
    I.uCamPos = u(I.meshProgram, "uCamPos");
    I.uSunDir = u(I.meshProgram, "uSunDir");
    I.uSunColor = u(I.meshProgram, "uSunColor");
    I.uSkyAmbient = u(I.meshProgram, "uSkyAmbient");
    I.uGroundAmbient = u(I.meshProgram, "uGroundAmbient");
    I.uFogColor = u(I.meshProgram, "uFogColor");
    I.uFogDensity = u(I.meshProgram, "uFogDensity");
    I.uFlatMatrix = u(I.flatProgram, "uMatrix");
    I.uAtlas = u(I.flatProgram, "uAtlas");
    I.uSkyForward = u(I.skyProgram, "uForward");
    I.uSkyRight = u(I.skyProgram, "uRight");
    I.uSkyUp = u(I.skyProgram, "uUp");
    I.uSkyTan = u(I.skyProgram, "uTan");
    I.uZenith = u(I.skyProgram, "uZenith");
    I.uHorizon = u(I.skyProgram, "uHorizon");
    I.uSkyGround = u(I.skyProgram, "uGround");

    std::string fontError;
    if (!font_.load(DUSKWARD_FONT, &fontError)) {
        if (error) *error = fontError;
        return false;
    }
    glGenTextures(1, &I.atlasTexture);
    glBindTexture(GL_TEXTURE_2D, I.atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasWidth(), font_.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenBuffers(2, I.instanceBuffers);
    glGenVertexArrays(1, &I.flatVao);
    glGenBuffers(2 * Impl::kFlatPerFrame, I.flatBuffers);

    glGenVertexArrays(1, &I.skyVao);
    glBindVertexArray(I.skyVao);
    glGenBuffers(1, &I.skyBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, I.skyBuffer);
    const float tri[] = {-1, -1, 3, -1, -1, 3};  // one triangle over the viewport
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "GL error during set-up: " + std::to_string(err);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ traversal

void Renderer::render(Engine& engine, int width, int height, const OverlayState& overlay) {
    Impl& I = *impl_;
    stats_ = {};
    I.drawCalls = 0;
    width = std::max(1, width);
    height = std::max(1, height);
    auto t0 = Clock::now();

    for (auto& [k, v] : I.opaque) v.clear();
    for (auto& [k, v] : I.transparent) v.clear();
    I.cameras.clear();
    I.lines.clear();
    I.texts.clear();
    I.characters.clear();
    Scene* scene = engine.scene();

    // Walk the active tree once, building world matrices on the way down.
    struct Walker {
        Impl& I;
        size_t order = 0;
        void walk(SceneObject* o, const Mat4& parent, int character) {
            if (!o->activeSelf()) return;
            Mat4 world = parent * Mat4::trs(o->localPosition(), o->localRotation(), o->localScale());
            HealthInfo h = healthOf(*o);
            if (h.valid && character < 0) {
                CharacterItem c{o, {world.m[12], world.m[13], world.m[14]}, world.m[13] + 1.8f, h, {}, 0, false};
                c.name = displayNameOf(*o);
                c.side = intField(*o, "side", c.hasSide);
                c.top = -1e30f;
                I.characters.push_back(std::move(c));
                character = static_cast<int>(I.characters.size()) - 1;
            }
            for (auto& comp : o->components()) {
                Component* c = comp.get();
                if (!c->enabled) continue;
                if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
                    ShapeFit fit = fitShape(mr->shape, mr->size);
                    if (!I.fits.count(fit.meshKey)) I.fits[fit.meshKey] = fit;
                    Instance in;
                    Mat4 m = world * Mat4::trs({}, Quat::identity(), fit.scale);
                    std::memcpy(in.model, m.m, sizeof in.model);
                    in.color[0] = mr->color.r; in.color[1] = mr->color.g;
                    in.color[2] = mr->color.b; in.color[3] = mr->color.a;
                    in.params[0] = mr->emissive ? 1.0f : 0.0f;
                    in.params[1] = in.params[2] = in.params[3] = 0;
                    (mr->color.a < 0.999f ? I.transparent : I.opaque)[fit.meshKey].push_back(in);
                    if (character >= 0 && !mr->emissive) {
                        // Top of the mesh's bounds: centre plus half the y-row extents.
                        float top = m.m[13] + 0.5f * (std::fabs(m.m[1]) + std::fabs(m.m[5]) + std::fabs(m.m[9]));
                        if (fit.shape == static_cast<int>(Shape::Plane)) top = m.m[13];
                        auto& ch = I.characters[static_cast<size_t>(character)];
                        ch.top = std::max(ch.top, top);
                    }
                } else if (auto* lr = dynamic_cast<LineRenderer*>(c)) {
                    I.lines.push_back({lr, world});
                } else if (auto* t3 = dynamic_cast<Text3D*>(c)) {
                    // A character's own name is drawn over its health bar already.
                    bool isName = character >= 0 && !t3->text.empty() &&
                                  t3->text == I.characters[static_cast<size_t>(character)].name;
                    if (!isName) I.texts.push_back({t3, world, {world.m[12], world.m[13], world.m[14]}, character >= 0});
                } else if (auto* cam = dynamic_cast<Camera*>(c)) {
                    I.cameras.push_back({cam, o->position(), o->rotation(), order++});
                }
            }
            for (SceneObject* ch : o->children()) walk(ch, world, character);
        }
    };
    if (scene) {
        Walker w{I};
        for (SceneObject* root : scene->roots())
            if (!root->isTemplate()) w.walk(root, Mat4::identity(), -1);
        for (auto& c : I.characters)
            if (c.top < -1e29f) c.top = c.position.y + 1.8f;
    }
    std::stable_sort(I.cameras.begin(), I.cameras.end(),
                     [](const CameraItem& a, const CameraItem& b) { return a.camera->depth < b.camera->depth; });

    // Each camera's viewport and matrices; a camera that a later full-screen
    // camera paints over entirely is not drawn at all.
    for (CameraItem& ci : I.cameras) {
        Camera& cam = *ci.camera;
        ci.vp = {cam.viewport.x * static_cast<float>(width), cam.viewport.y * static_cast<float>(height),
                 cam.viewport.z * static_cast<float>(width), cam.viewportHeight * static_cast<float>(height)};
        ci.full = ci.vp.x <= 0.5f && ci.vp.y <= 0.5f && ci.vp.x + ci.vp.w >= static_cast<float>(width) - 0.5f &&
                  ci.vp.y + ci.vp.h >= static_cast<float>(height) - 0.5f;
        float aspect = std::max(1.0f, ci.vp.w) / std::max(1.0f, ci.vp.h);
        float nearZ = std::max(0.01f, cam.nearClip), farZ = std::max(nearZ + 0.1f, cam.farClip);
        Mat4 proj = cam.orthographic ? Mat4::orthographic(std::max(0.01f, cam.orthographicSize), aspect, nearZ, farZ)
                                     : Mat4::perspective(std::clamp(cam.fieldOfView, 1.0f, 179.0f), aspect, nearZ, farZ);
        ci.viewProj = proj * Mat4::view(ci.position, ci.rotation);
    }
    for (size_t i = 0; i < I.cameras.size();) {
        bool covered = I.cameras[i].vp.w < 1 || I.cameras[i].vp.h < 1;
        for (size_t j = i + 1; j < I.cameras.size() && !covered; ++j) covered = I.cameras[j].full;
        if (covered) I.cameras.erase(I.cameras.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }

    // Pack, for each camera, the instances its frustum sees, batch by batch, into one buffer.
    I.packed.clear();
    I.batches.clear();
    std::vector<int> keys[2];
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& [k, v] : pass == 0 ? I.opaque : I.transparent)
            if (!v.empty()) keys[pass].push_back(k);
        std::sort(keys[pass].begin(), keys[pass].end());
    }
    for (CameraItem& ci : I.cameras) {
        Frustum f(ci.viewProj);
        const Camera& cam = *ci.camera;
        // Pixels per metre at one metre (perspective) or anywhere (orthographic).
        float pxPerMetre = cam.orthographic ? ci.vp.h * 0.5f / std::max(0.01f, cam.orthographicSize)
                                            : ci.vp.h * 0.5f / std::tan(std::clamp(cam.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
        auto detailOf = [&](const Instance& in) {
            float r = Frustum::radius(in.model) * pxPerMetre;
            if (!cam.orthographic) {
                Vec3 d{in.model[12] - ci.position.x, in.model[13] - ci.position.y, in.model[14] - ci.position.z};
                r /= std::max(0.1f, d.length());
            }
            return r < 12.0f ? 2 : r < 28.0f ? 1 : 0;
        };
        ci.batchFirst = I.batches.size();
        for (int pass = 0; pass < 2; ++pass)
            for (int k : keys[pass]) {
                bool round = I.fits[k].round();
                for (int detail = 0; detail < (round ? 3 : 1); ++detail) {
                    size_t first = I.packed.size();
                    for (const Instance& in : (pass == 0 ? I.opaque : I.transparent)[k])
                        if (f.sees(in.model) && (!round || detailOf(in) == detail)) I.packed.push_back(in);
                    int key = k + detail * kLowDetailKey;
                    if (detail && !I.fits.count(key)) {
                        ShapeFit low = I.fits[k];
                        low.detail = detail;
                        I.fits[key] = low;
                    }
                    if (I.packed.size() > first) I.batches.push_back({key, first, I.packed.size() - first, pass == 1});
                }
            }
        ci.batchCount = I.batches.size() - ci.batchFirst;
    }
    stats_.instances = static_cast<int>(I.packed.size());
    stats_.cameras = static_cast<int>(I.cameras.size());
    stats_.traversalMs = msSince(t0);

    auto t1 = Clock::now();
    double traversalInside = 0;  // per-camera CPU work counted as traversal
    I.parity ^= 1;
    I.flatUsed = 0;
    I.instanceBuffer = I.instanceBuffers[I.parity];
    glBindBuffer(GL_ARRAY_BUFFER, I.instanceBuffer);
    size_t bytes = I.packed.size() * sizeof(Instance);
    if (bytes > I.instanceCapacity[I.parity]) {
        I.instanceCapacity[I.parity] = std::max(bytes, I.instanceCapacity[I.parity] * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.instanceCapacity[I.parity]), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), I.packed.data());

    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, I.atlasTexture);
    glUseProgram(I.flatProgram);
    glUniform1i(I.uAtlas, 0);

    const Vec3 sunDir = Vec3{-0.45f, 0.8f, -0.4f}.normalized();
    Camera* mainCam = scene ? Camera::main(*scene) : nullptr;
    const CameraItem* mainItem = nullptr;
    Mat4 mainViewProj;
    Rect mainRect;
    std::vector<Rect> insets;

    for (const CameraItem& ci : I.cameras) {
        Camera& cam = *ci.camera;
        const Rect vp = ci.vp;
        GLint vx = static_cast<GLint>(std::lround(vp.x)), vy = static_cast<GLint>(std::lround(vp.y));
        GLsizei vw = static_cast<GLsizei>(std::lround(vp.w)), vh = static_cast<GLsizei>(std::lround(vp.h));
        glViewport(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        Color bg = cam.background;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!ci.full) insets.push_back(vp);
        float aspect = vp.w / vp.h;
        const Mat4& viewProj = ci.viewProj;
        // Health bars follow the main camera, else the last full-screen one.
        if (&cam == mainCam || (!(mainItem && mainItem->camera == mainCam) && ci.full)) {
            mainItem = &ci;
            mainViewProj = viewProj;
            mainRect = vp;
        }

        Color zenith = scaled(bg, 0.82f);
        Color horizon = mixColor(bg, {1, 1, 1, 1}, 0.45f);
        Color groundHaze = mixColor(horizon, {0.35f, 0.38f, 0.36f, 1}, 0.5f);
        Vec3 fwd = ci.rotation * Vec3::forward(), right = ci.rotation * Vec3::right(), up = ci.rotation * Vec3::up();
        if (!cam.orthographic) {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glUseProgram(I.skyProgram);
            float ty = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
            glUniform3f(I.uSkyForward, fwd.x, fwd.y, fwd.z);
            glUniform3f(I.uSkyRight, right.x, right.y, right.z);
            glUniform3f(I.uSkyUp, up.x, up.y, up.z);
            glUniform2f(I.uSkyTan, ty * aspect, ty);
            glUniform3f(I.uZenith, zenith.r, zenith.g, zenith.b);
            glUniform3f(I.uHorizon, horizon.r, horizon.g, horizon.b);
            glUniform3f(I.uSkyGround, groundHaze.r, groundHaze.g, groundHaze.b);
            glBindVertexArray(I.skyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++I.drawCalls;
        }

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // our meshes wind outwards, which the left-handed view sees clockwise
        glDisable(GL_BLEND);
        glUseProgram(I.meshProgram);
        glUniformMatrix4fv(I.uViewProj, 1, GL_FALSE, viewProj.m);
        glUniform3f(I.uCamPos, ci.position.x, ci.position.y, ci.position.z);
        glUniform3f(I.uSunDir, sunDir.x, sunDir.y, sunDir.z);
        glUniform3f(I.uSunColor, 0.78f, 0.74f, 0.66f);
        glUniform3f(I.uSkyAmbient, 0.50f, 0.55f, 0.64f);
        glUniform3f(I.uGroundAmbient, 0.30f, 0.28f, 0.26f);
        glUniform3f(I.uFogColor, horizon.r, horizon.g, horizon.b);
        glUniform1f(I.uFogDensity, cam.orthographic ? 0.0f : 0.006f);
        for (size_t bi = ci.batchFirst; bi < ci.batchFirst + ci.batchCount; ++bi) {
            const auto& b = I.batches[bi];
            if (b.transparent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
            auto& gm = I.mesh(b.key);
            glBindVertexArray(gm.vao);
            I.pointInstances(b.first);
            glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++I.drawCalls;
            stats_.vertices += static_cast<long long>(gm.vertexCount) * static_cast<long long>(b.count);
        }
        glDisable(GL_CULL_FACE);

        // World overlays for this camera: blob shadows, line ribbons, 3D texts.
        auto tw = Clock::now();
        for (auto& c : I.characters) {
            if (c.health.health <= 0 || cam.orthographic) continue;
            float r = 0.55f;
            Vec3 p{c.position.x, c.position.y + 0.03f, c.position.z};
            I.quad({p.x - r, p.y, p.z - r}, {p.x + r, p.y, p.z - r}, {p.x + r, p.y, p.z + r}, {p.x - r, p.y, p.z + r},
                   {0, 0, 0, 0.35f}, kBlob, -1, -1, 1, 1);
        }
        for (auto& li : I.lines) {
            LineRenderer& lr = *li.line;
            size_t n = lr.points.size();
            if (n < 2) continue;
            std::vector<Vec3> pts;
            pts.reserve(n + 1);
            for (auto& p : lr.points) pts.push_back(lr.useWorldSpace ? p : li.world.transformPoint(p));
            if (lr.loop) pts.push_back(pts.front());
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                Vec3 a = pts[i], b = pts[i + 1];
                Vec3 dir = (b - a).normalized();
                Vec3 toCam = (ci.position - (a + b) * 0.5f).normalized();
                if (cam.orthographic) toCam = fwd * -1.0f;
                Vec3 side = cross(dir, toCam).normalized();
                // Never thinner than about two pixels at its distance.
                float dist = (ci.position - (a + b) * 0.5f).length();
                float minW = cam.orthographic ? cam.orthographicSize * 4.0f / vp.h
                                              : dist * 2.0f * std::tan(cam.fieldOfView * 0.5f * kDeg2Rad) * 2.0f / vp.h;
                float hw = std::max(lr.width, minW) * 0.5f;
                I.quad(a - side * hw, b - side * hw, b + side * hw, a + side * hw, lr.color, kSolid);
            }
        }
        for (auto& ti : I.texts) {
            Text3D& t = *ti.text;
            if (t.text.empty()) continue;
            // Line height: 2.5 × characterSize metres, times the object's scale.
            float lineH = 2.5f * t.characterSize;
            I.glyphs.clear();
            float px = 64.0f;  // layout in font pixels, then scaled to metres
            font_.block(t.text, -5000.0f, 10000.0f, 0.0f, px, 1, false, I.glyphs);
            float k = lineH / font_.lineHeight(px);
            Vec3 o = ti.position, ax, ay;
            if (ti.billboard) {
                ax = right * k;
                ay = up * k;
            } else {
                ax = Vec3{ti.world.m[0], ti.world.m[1], ti.world.m[2]} * k;
                ay = Vec3{ti.world.m[4], ti.world.m[5], ti.world.m[6]} * k;
            }
            for (auto& g : I.glyphs) {
                auto P = [&](float x, float y) { return o + ax * x + ay * y; };
                I.quad(P(g.x0, g.y0), P(g.x1, g.y0), P(g.x1, g.y1), P(g.x0, g.y1), t.color, kGlyph, g.u0, g.v0, g.u1,
                       g.v1);
            }
        }
        traversalInside += msSince(tw);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        I.drawFlat(viewProj);
        glDepthMask(GL_TRUE);
    }

    // ---------------------------------------------------------- screen pass
    auto ts = Clock::now();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float s = uiScale(width, height);
    const Color shadow{0, 0, 0, 0.55f};
    auto text = [&](const std::string& str, const Rect& r, float px, int align, Color c, bool wrap = true) {
        if (str.empty() || px < 1) return;
        I.glyphs.clear();
        font_.block(str, r.x, r.w, r.y + r.h * 0.5f, px, align, wrap, I.glyphs);
        float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        if (lum > 0.45f) I.glyphRun(I.glyphs, {shadow.r, shadow.g, shadow.b, shadow.a * c.a}, {px * 0.06f, -px * 0.06f});
        I.glyphRun(I.glyphs, c);
    };

    for (const Rect& r : insets) I.frame({r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 2, {0.05f, 0.05f, 0.07f, 0.9f});

    // Health bars and names over characters, for the main camera.
    if (mainItem) {
        int playerSide = 0;
        bool havePlayerSide = false;
        for (auto& c : I.characters)
            if (c.object->tag == "Player" && c.hasSide) { playerSide = c.side; havePlayerSide = true; }
        for (auto& c : I.characters) {
            if (c.health.health <= 0 || c.health.maxHealth <= 0) continue;
            Vec3 anchor{c.position.x, c.top + 0.35f, c.position.z};
            float w = mainViewProj.clipW(anchor);
            if (w <= 0.05f) continue;
            Vec3 ndc = mainViewProj.transformPoint(anchor);
            if (std::fabs(ndc.x) > 1.1f || std::fabs(ndc.y) > 1.1f || ndc.z > 1.0f) continue;
            Vec2 p{mainRect.x + (ndc.x * 0.5f + 0.5f) * mainRect.w, mainRect.y + (ndc.y * 0.5f + 0.5f) * mainRect.h};
            // Not over an inset (the minimap) drawn on top of the main view.
            if (std::any_of(insets.begin(), insets.end(), [&](const Rect& r) { return r.contains(p); })) continue;
            float dist = (anchor - mainItem->position).length();
            float k = std::clamp(10.0f / std::max(dist, 0.1f), 0.55f, 1.0f) * s;
            Rect bar{p.x - 45 * k, p.y, 90 * k, 9 * k};
            // Without a player in the scene, side 1 (the houses' and heroes') is ours.
            bool friendly = c.object->tag == "Player" ||
                            (c.hasSide && c.side == (havePlayerSide ? playerSide : 1));
            Color fill = friendly ? Color{0.25f, 0.85f, 0.35f, 1} : Color{0.9f, 0.22f, 0.18f, 1};
            I.rect({bar.x - 1.5f * k, bar.y - 1.5f * k, bar.w + 3 * k, bar.h + 3 * k}, {0, 0, 0, 0.7f});
            I.rect(bar, {0.15f, 0.15f, 0.15f, 0.8f});
            I.rect({bar.x, bar.y, bar.w * std::clamp(c.health.fraction(), 0.0f, 1.0f), bar.h}, fill);
            if (!c.name.empty())
                text(c.name, {bar.x - 60 * k, bar.y + bar.h + 2 * k, bar.w + 120 * k, 20 * k},
                     std::max(11.0f, 17 * k), 1, {1, 1, 1, 1}, false);
        }
    }

    // The scene's widgets.
    if (scene) {
        auto items = layoutUi(*scene, width, height);
        stats_.widgets = static_cast<int>(items.size());
        const SceneObject* hovered = overlay.ui ? overlay.ui->hovered() : nullptr;
        const SceneObject* pressed = overlay.ui ? overlay.ui->pressed() : nullptr;
        const InputField* focused = overlay.ui ? overlay.ui->focused() : nullptr;
        for (const UiItem& it : items) {
            Widget* wdg = it.widget;
            const Rect& r = it.rect;
            if (auto* t = dynamic_cast<Text*>(wdg)) {
                text(t->text, r, t->fontSize * s, t->alignment, t->color);
            } else if (auto* b = dynamic_cast<Button*>(wdg)) {
                Color c = b->color;
                if (!b->interactable) c = mixColor(c, {0.5f, 0.5f, 0.5f, c.a}, 0.6f);
                else if (pressed == it.object) c = scaled(c, 0.75f);
                else if (hovered == it.object) c = mixColor(c, {1, 1, 1, c.a}, 0.25f);
                I.rect(r, c);
                if (c.a > 0.05f) {
                    I.rect({r.x, r.y, r.w, std::max(2.0f, r.h * 0.06f)}, {0, 0, 0, 0.25f * c.a});
                    if (hovered == it.object && b->interactable) I.frame(r, std::max(1.5f, 2 * s), {1, 1, 1, 0.7f});
                }
            } else if (auto* sl = dynamic_cast<Slider*>(wdg)) {
                float range = sl->maxValue - sl->minValue;
                float f = range != 0 ? std::clamp((sl->value - sl->minValue) / range, 0.0f, 1.0f) : 0.0f;
                Rect track{r.x, r.y + r.h * 0.3f, r.w, r.h * 0.4f};
                I.rect(track, {0.1f, 0.1f, 0.12f, 0.75f * sl->color.a});
                I.rect({track.x, track.y, track.w * f, track.h}, sl->color);
                I.disc({r.x + r.w * f, r.y + r.h * 0.5f}, r.h * 0.5f, mixColor(sl->color, {1, 1, 1, 1}, 0.6f));
            } else if (auto* in = dynamic_cast<InputField*>(wdg)) {
                I.rect(r, in->color);
                I.frame(r, std::max(1.0f, 2 * s), focused == in ? Color{0.25f, 0.55f, 1, 1} : Color{0, 0, 0, 0.5f});
                float px = std::max(10.0f, r.h * 0.5f);
                Rect inner{r.x + 8 * s, r.y, r.w - 16 * s, r.h};
                bool empty = in->text.empty();
                std::string shown = empty ? in->placeholder : in->text;
                Color tc = empty ? Color{0.45f, 0.45f, 0.45f, 1} : Color{0.08f, 0.08f, 0.1f, 1};
                text(shown, inner, px, 0, tc, false);
                if (focused == in && std::fmod(engine.realtime(), 1.0) < 0.6) {
                    float cx = inner.x + (empty ? 0.0f : font_.advance(in->text, px)) + 2;
                    I.rect({cx, r.y + r.h * 0.2f, std::max(1.5f, 2 * s), r.h * 0.6f}, {0.1f, 0.1f, 0.1f, 1});
                }
            } else if (auto* ri = dynamic_cast<RawImage*>(wdg)) {
                std::string tex = ri->texture;
                std::transform(tex.begin(), tex.end(), tex.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                bool compass = tex.find("compass") != std::string::npos || tex.find("bussola") != std::string::npos;
                if (!compass) I.rect(r, ri->color);
                if (compass) {
                    Color tint = ri->color;
                    I.rect(r, {0.05f * tint.r, 0.06f * tint.g, 0.08f * tint.b, 0.55f * tint.a});
                    I.frame(r, std::max(1.0f, s), {tint.r, tint.g, tint.b, 0.35f * tint.a});
                    // A 360° heading strip: the texture rectangle picks the part shown.
                    static const char* names[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
                    float u0 = ri->uvRect.x, uw = std::max(1e-4f, ri->uvRect.z);
                    for (int k = -32; k <= 64; ++k) {
                        float u = static_cast<float>(k) / 32.0f;
                        float x = r.x + (u - u0) / uw * r.w;
                        if (x < r.x || x > r.x + r.w) continue;
                        int idx = ((k % 32) + 32) % 32;
                        bool major = idx % 4 == 0;
                        float th = major ? r.h * 0.35f : r.h * 0.18f;
                        I.rect({x - 1, r.y, 2, th}, {tint.r, tint.g, tint.b, 0.85f * tint.a});
                        if (major) text(names[idx / 4], {x - 30 * s, r.y + th, 60 * s, r.h - th}, r.h * 0.5f, 1,
                                        idx == 0 ? Color{1, 0.35f, 0.3f, tint.a} : tint, false);
                    }
                }
            } else if (auto* im = dynamic_cast<Image*>(wdg)) {
                std::string sp = im->sprite;
                std::transform(sp.begin(), sp.end(), sp.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                float fill = std::clamp(im->fillAmount, 0.0f, 1.0f);
                auto named = [&](std::initializer_list<const char*> words) {
                    for (const char* w : words)
                        if (sp.find(w) != std::string::npos) return true;
                    return false;
                };
                if (named({"star", "estrela"})) {
                    I.star(r.centre(), std::min(r.w, r.h) * 0.55f, im->color);
                } else if (named({"circle", "round", "knob", "dot", "potion", "elixir", "coin", "orb", "heart", "skull"})) {
                    I.disc(r.centre(), std::min(r.w, r.h) * 0.5f, im->color);
                } else {
                    I.rect({r.x, r.y, r.w * fill, r.h}, im->color);
                }
            }
        }
    }

    // The client's own overlays: touch controls, pause, statistics.
    const InputMapper* input = overlay.input;
    if (input && input->touchControlsVisible()) {
        const TouchControls& tc = input->touch;
        I.disc(tc.stickCentre, tc.stickRadius, {1, 1, 1, 0.12f});
        I.disc(tc.stickCentre, tc.stickRadius, {1, 1, 1, 0.35f}, kRing);
        Vec2 knob{tc.stickCentre.x + tc.stickValue.x * tc.stickRadius * 0.6f,
                  tc.stickCentre.y + tc.stickValue.y * tc.stickRadius * 0.6f};
        I.disc(knob, tc.stickRadius * 0.42f, {1, 1, 1, tc.stickPointer >= 0 ? 0.55f : 0.35f});
        I.disc(tc.fireCentre, tc.fireRadius, {0.9f, 0.25f, 0.2f, tc.firePointer >= 0 ? 0.6f : 0.38f});
        text("FIRE", {tc.fireCentre.x - tc.fireRadius, tc.fireCentre.y - 20 * s, tc.fireRadius * 2, 40 * s}, 26 * s, 1,
             {1, 1, 1, 0.95f}, false);
        for (int i = 0; i < 3; ++i) {
            I.disc(tc.weaponCentre[i], tc.weaponRadius, {0.2f, 0.3f, 0.5f, tc.weaponHeld[i] ? 0.65f : 0.42f});
            text(std::to_string(i + 1),
                 {tc.weaponCentre[i].x - tc.weaponRadius, tc.weaponCentre[i].y - 18 * s, tc.weaponRadius * 2, 36 * s},
                 26 * s, 1, {1, 1, 1, 1}, false);
        }
        I.disc(tc.healCentre, tc.healRadius, {0.2f, 0.7f, 0.3f, tc.healHeld ? 0.65f : 0.42f});
        text("H", {tc.healCentre.x - tc.healRadius, tc.healCentre.y - 18 * s, tc.healRadius * 2, 36 * s}, 28 * s, 1,
             {1, 1, 1, 1}, false);
        I.disc(tc.pauseCentre, tc.pauseRadius, {0, 0, 0, 0.35f});
        I.rect({tc.pauseCentre.x - 9 * s, tc.pauseCentre.y - 11 * s, 6 * s, 22 * s}, {1, 1, 1, 0.9f});
        I.rect({tc.pauseCentre.x + 3 * s, tc.pauseCentre.y - 11 * s, 6 * s, 22 * s}, {1, 1, 1, 0.9f});
    }
    if (input && input->paused) {
        const PauseOverlay& po = input->overlay;
        I.rect({0, 0, static_cast<float>(width), static_cast<float>(height)}, {0, 0, 0, 0.55f});
        I.rect(po.panel, {0.12f, 0.13f, 0.17f, 0.95f});
        I.frame(po.panel, 2 * s, {1, 1, 1, 0.25f});
        text("Paused", {po.panel.x, po.panel.y + po.panel.h - 80 * s, po.panel.w, 60 * s}, 40 * s, 1, {1, 1, 1, 1});
        Vec2 mp = input->pointerPosition();
        for (int i = 0; i < 2; ++i) {
            const Rect& b = i == 0 ? po.resume : po.quit;
            Color c = i == 0 ? Color{0.2f, 0.5f, 0.3f, 1} : Color{0.55f, 0.2f, 0.2f, 1};
            if (b.contains(mp)) c = mixColor(c, {1, 1, 1, 1}, 0.2f);
            I.rect(b, c);
            text(i == 0 ? "Resume" : "Quit", b, 28 * s, 1, {1, 1, 1, 1});
        }
    }
    if (!overlay.corner.empty())
        text(overlay.corner, {8 * s, static_cast<float>(height) - 30 * s, 900 * s, 24 * s}, 16 * s, 0,
             {1, 1, 0.7f, 1}, false);
    if (overlay.card && overlay.card->shown()) {
        // The house card: a dusk sky over a row of houses, the game's name and the way out.
        const HouseAds& card = *overlay.card;
        const float W = static_cast<float>(width), H = static_cast<float>(height);
        const Color top{0.07f, 0.06f, 0.18f, 1}, mid{0.36f, 0.16f, 0.34f, 1}, low{0.95f, 0.5f, 0.22f, 1};
        const int bands = 32;
        for (int i = 0; i < bands; ++i) {
            float f = (static_cast<float>(i) + 0.5f) / bands;  // 0 bottom → 1 top
            Color c = f < 0.45f ? mixColor(low, mid, f / 0.45f) : mixColor(mid, top, (f - 0.45f) / 0.55f);
            I.rect({0, H * static_cast<float>(i) / bands, W, H / bands + 1}, c);
        }
        const float ground = H * 0.2f;
        I.disc({W * 0.68f, ground + H * 0.1f}, H * 0.2f, {1.0f, 0.72f, 0.35f, 0.25f}, kBlob);
        I.disc({W * 0.68f, ground + H * 0.1f}, H * 0.09f, {1.0f, 0.78f, 0.42f, 1});
        I.rect({0, 0, W, ground}, {0.05f, 0.04f, 0.08f, 1});
        const Color wall{0.09f, 0.07f, 0.13f, 1}, lit{1.0f, 0.82f, 0.45f, 1};
        float x = -20 * s;
        for (int i = 0; x < W; ++i) {
            float w = (90 + 37 * static_cast<float>((i * 7) % 5)) * s, h = (70 + 23 * static_cast<float>((i * 3) % 4)) * s;
            float roof = w * 0.42f;
            I.rect({x, ground, w, h}, wall);
            I.quad({x - 6 * s, ground + h, 0}, {x + w + 6 * s, ground + h, 0}, {x + w * 0.5f, ground + h + roof, 0},
                   {x + w * 0.5f, ground + h + roof, 0}, wall, kSolid);
            if (i % 3 != 1) I.rect({x + w * 0.25f, ground + h * 0.45f, w * 0.16f, h * 0.22f}, lit);
            if (i % 2 == 0) I.rect({x + w * 0.6f, ground + h * 0.45f, w * 0.16f, h * 0.22f}, lit);
            x += w + 26 * s;
        }
        text(card.title, {0, H * 0.6f, W, H * 0.2f}, 112 * s, 1, {1, 0.95f, 0.86f, 1}, false);
        text(card.line, {W * 0.1f, H * 0.5f, W * 0.8f, H * 0.08f}, 34 * s, 1, {1, 0.9f, 0.8f, 1});
        float pulse = 0.75f + 0.25f * std::cos(static_cast<float>(engine.realtime()) * 4.0f);
        text(card.hint, {0, ground * 0.35f, W, ground * 0.4f}, 30 * s, 1, {1, 1, 1, pulse});
        I.rect({0, 0, W * (1.0f - card.progress()), 6 * s}, {1.0f, 0.78f, 0.42f, 0.9f});
    }
    // The engine's notices, over everything (client/notice_overlay.h).
    for (const NoticeBox& b : layoutNotices(engine.notices(), font_, width, height)) {
        I.rect(b.box, {0.1f, 0.06f, 0.05f, 0.92f});
        I.frame(b.box, 2 * s, {1.0f, 0.72f, 0.3f, 0.95f});
        float y = b.box.y + b.box.h - (b.box.h - b.lineHeight * static_cast<float>(b.lines.size())) * 0.5f;
        for (const std::string& line : b.lines) {
            y -= b.lineHeight;
            text(line, {b.box.x, y, b.box.w, b.lineHeight}, b.textPx, 1, {1.0f, 0.93f, 0.8f, 1}, false);
        }
    }
    traversalInside += msSince(ts);
    I.drawFlat(Mat4::pixels(static_cast<float>(width), static_cast<float>(height)));
    glBindVertexArray(0);

    stats_.traversalMs += traversalInside;
    stats_.submitMs = msSince(t1) - traversalInside;
    stats_.drawCalls = I.drawCalls;
    if (measureGpu) {
        auto tg = Clock::now();
        glFinish();
        stats_.gpuMs = msSince(tg);
    }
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
