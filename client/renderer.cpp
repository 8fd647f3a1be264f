#include "client/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_map>

#include "client/compass_strip.h"
#include "client/house_ads.h"
#include "client/icons.h"
#include "client/input_map.h"
#include "client/mesh.h"
#include "client/notice_overlay.h"
#include "client/paint.h"
#include "client/pickups.h"
#include "client/portraits.h"
#include "client/scene_look.h"
#include "client/screen_parts.h"
#include "client/text3d.h"
#include "client/ui_layout.h"
#include "client/world_look.h"
#include "engine/character_view.h"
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
uniform mat4 uLight;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
// Constant over an instance.
flat out vec4 vColor;
flat out float vEmissive;
flat out float vGround;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    // Normals under a scale: R·S⁻¹·n, which is mat3(m)·(n / s²).
    vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vWorld = w.xyz;
    vColor = iColor;
    vEmissive = iParams.x;
    vGround = iParams.y;
    vLight = uLight * w;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
flat in vec4 vColor;
flat in float vEmissive;
flat in float vGround;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFogStart;
layout(location = 0) out vec4 fragColor;
GROUND_NOISE
// One program per kind of surface (a software GL runs both sides of every
// branch, so each kind pays only for its own work): LOOK_GROUND the textured
// ground, LOOK_GLOW things in their own colour, else lit solids; LOOK_SHADOW
// for the view that samples the sun's shadow map.
void main() {
    vec3 base = vColor.rgb;
    float d = max(0.0, length(vWorld - uCamPos) - uFogStart) * uFogDensity;
    float fog = 1.0 - exp(-d * d);
#ifdef LOOK_GLOW
    fragColor = vec4(mix(base, uFogColor, fog * 0.4), vColor.a);
#else
    vec3 n = normalize(vNormal);
#ifdef LOOK_GROUND
    base = groundTexture(base, vWorld.xz);
#else
    // A faint two-metre checker on upward faces: movement over them shows.
    vec2 c = floor(vWorld.xz * 0.5);
    base *= 1.0 - step(0.9, n.y) * 0.05 * (1.0 - mod(c.x + c.y, 2.0));
#endif
    float lightness = 1.0;
#ifdef LOOK_SHADOW
    vec3 l = vLight.xyz / vLight.w * 0.5 + 0.5;
    vec2 e = abs(l.xy - 0.5) * 2.0;
    float edge = max(e.x, e.y);
    float bias = 0.0012 + 0.002 * (1.0 - abs(dot(n, uSunDir)));
    float shade = texture(uShadowMap, vec3(l.xy, l.z - bias));
    // Shade keeps some of the sun (the sky lights it too); it fades out towards the map's edge.
    lightness = mix(0.3 + 0.7 * shade, 1.0, min(1.0, smoothstep(0.8, 1.0, edge) + step(1.0, l.z)));
#endif
    float diff = max(dot(n, uSunDir), 0.0) * lightness;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 lit = base * (ambient + uSunColor * diff);
#ifndef LOOK_GROUND
    vec3 v = normalize(uCamPos - vWorld);
    vec3 h = normalize(v + uSunDir);
    lit += uSunColor * (pow(max(dot(n, h), 0.0), 24.0) * 0.12 * lightness);
    lit = mix(lit, base, vEmissive);
#endif
    fragColor = vec4(mix(lit, uFogColor, fog * (1.0 - 0.6 * vEmissive)), vColor.a);
#endif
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
        if (vMode > 2.5 && vMode < 3.5) a *= smoothstep(0.8 - aa, 0.8, d);
        if (vMode > 3.5) a *= 1.0 - d * d;  // soft blob
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Pictures of the screen pass (the heroes' portraits): a premultiplied,
// mipmapped texture, faded by the vertex alpha; sharpened a little, as they
// are mostly drawn much smaller than they were made.
const char* kPictureFS = R"(
in vec2 vUV;
in vec4 vColor;
in float vMode;
uniform sampler2D uPicture;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uPicture, vUV, -0.5);
    fragColor = vec4(t.rgb / max(t.a, 1e-3), t.a * vColor.a);
}
)";

// The 3D view drawn at a lower resolution (the player's resolution scale),
// stretched over the window before the screen pass.
const char* kCopyVS = R"(
layout(location = 0) in vec2 aPos;
out vec2 vUV;
void main() {
    vUV = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

const char* kCopyFS = R"(
in vec2 vUV;
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uScene, vUV).rgb, 1.0);
}
)";

// The sky behind a perspective camera: a gradient by the view ray's height.
// Drawn over a band of the viewport's height (uBand: bottom and top in NDC).
const char* kSkyVS = R"(
layout(location = 0) in vec2 aPos;
uniform vec2 uBand;
out vec2 vNdc;
void main() {
    vNdc = vec2(aPos.x, mix(uBand.x, uBand.y, aPos.y * 0.5 + 0.5));
    gl_Position = vec4(vNdc, 0.999, 1.0);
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
uniform vec3 uSkySun;
uniform vec3 uSkySunColor;
uniform float uSkySunDisc;
// The ground beyond the map's own, lit as the map's flat ground is and fogged
// alike (SKY_FAR_GROUND: the program for the part of the view below the horizon).
uniform vec3 uSkyEye;
uniform float uGroundY;
uniform vec3 uGroundLit;
uniform vec3 uSkyFog;
uniform float uSkyFogDensity;
uniform float uSkyFogStart;
layout(location = 0) out vec4 fragColor;
GROUND_NOISE
void main() {
    vec3 dir = normalize(uForward + vNdc.x * uTan.x * uRight + vNdc.y * uTan.y * uUp);
    // Above the horizon the sky, below it the far ground fading into the haze.
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.55)) : mix(uHorizon, uGround, min(1.0, -dir.y * 6.0));
#ifdef SKY_FAR_GROUND
    if (dir.y < -0.0005 && uSkyEye.y > uGroundY) {
        float t = (uGroundY - uSkyEye.y) / dir.y;
        vec3 p = uSkyEye + dir * t;
        float d = max(0.0, t - uSkyFogStart) * uSkyFogDensity;
        c = mix(groundTexture(uGroundLit, p.xz), uSkyFog, 1.0 - exp(-d * d));
    }
#endif
    float s = max(dot(dir, uSkySun), 0.0);
    float glow = pow(s, 10.0) * 0.35 + pow(s, 80.0) * 0.4;
    if (dir.y > -0.02) c += uSkySunColor * (glow + uSkySunDisc * smoothstep(0.9994, 0.9997, s) * 2.0);
    fragColor = vec4(c, 1.0);
}
)";

// The ground's texture, shared by the meshes and the far ground of the sky.
const char* kGroundNoise = R"(
// Value noise on a cheap hash (no sin: a software GL pays for every op).
float hash2(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise2(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash2(i), hash2(i + vec2(1.0, 0.0)), f.x), mix(hash2(i + vec2(0.0, 1.0)), hash2(i + vec2(1.0, 1.0)), f.x), f.y);
}
vec3 groundTexture(vec3 base, vec2 xz) {
    // Grass and earth: broad patches, finer mottling, dry spots.
    float broad = noise2(xz * 0.23);
    float fine = noise2(xz * 1.7);
    base *= 0.84 + 0.24 * broad + 0.12 * (fine - 0.5);
    return mix(base, base * vec3(1.22, 1.06, 0.78), smoothstep(0.6, 0.85, broad) * 0.6);
}
)";

std::string withNoise(const char* src) {
    std::string s = src;
    size_t at = s.find("GROUND_NOISE");
    if (at != std::string::npos) s.replace(at, 12, kGroundNoise);
    return s;
}

std::string header(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

// The mesh program's kinds of surface (see kMeshFS), and the sky's two.
enum MeshLook { kLookLit = 0, kLookGround = 1, kLookGlow = 2 };
constexpr int kMeshPrograms = 5;  // lit, ground, glow; lit and ground again with the shadow map
const char* const kMeshDefines[kMeshPrograms] = {
    "", "#define LOOK_GROUND 1\n", "#define LOOK_GLOW 1\n",
    "#define LOOK_SHADOW 1\n", "#define LOOK_GROUND 1\n#define LOOK_SHADOW 1\n"};
int meshProgramFor(int look, bool shadowed) { return look == kLookGlow || !shadowed ? look : 3 + look; }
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

// ------------------------------------------------------------------ draw lists

struct Instance {
    float model[16];
    float color[4];
    float params[4];
    int look() const { return params[0] >= 0.999f ? kLookGlow : params[1] > 0.5f ? kLookGround : kLookLit; }
};

struct FlatVertex {
    float x, y, z, u, v, r, g, b, a, mode;
};

enum FlatMode { kSolid = 0, kGlyph = 1, kDisc = 2, kRing = 3, kBlob = 4 };

constexpr float kCurtainWidth = 20.0f;  // metres across: a translucent cylinder this wide is a wall round an area

struct CameraItem {
    Camera* camera;
    Vec3 position;
    Quat rotation;
    size_t order;
    Rect vp{};
    float fov = 60;  // drawn with: the camera's, times the player's setting for the match view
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
    SceneObject* object = nullptr;
    CharacterView view;
    Vec3 position;  // the feet, where the walk placed the character's meshes
    float top = 0;  // the top of its meshes, else its height over its feet
};


}  // namespace

// ------------------------------------------------------------------ GL state

struct Renderer::Impl {
    bool es = false;
    GLuint copyProgram = 0, pictureProgram = 0;
    GLint uCopyScene = -1;
    // The 3D view's own target while it is drawn at a lower resolution.
    GLuint lowFbo = 0, lowColor = 0, lowDepth = 0;
    int lowW = 0, lowH = 0;
    GLint windowFbo = 0;  // where the frame goes (the window or a screenshot's target)
    struct MeshProgram {
        GLuint id = 0;
        GLint uViewProj = -1, uCamPos = -1, uSunDir = -1, uSunColor = -1, uSkyAmbient = -1, uGroundAmbient = -1,
              uFogColor = -1, uFogDensity = -1, uFogStart = -1, uLight = -1, uShadowMap = -1;
    };
    MeshProgram meshPrograms[kMeshPrograms];
    struct SkyProgram {
        GLuint id = 0;
        GLint uBand = -1, uForward = -1, uRight = -1, uUp = -1, uTan = -1, uZenith = -1, uHorizon = -1, uGround = -1,
              uSun = -1, uSunColor = -1, uSunDisc = -1, uEye = -1, uGroundY = -1, uGroundLit = -1, uFog = -1,
              uFogDensity = -1, uFogStart = -1;
    };
    SkyProgram skyPrograms[2];  // the sky alone; the sky with the far ground below the horizon
    GLuint flatProgram = 0;
    GLint uFlatMatrix = -1, uAtlas = -1, uPictureMatrix = -1, uPicture = -1;

    // The client's own look over the scene's meshes, and the sun's shadow map.
    SceneLook look;
    DrawList parts;
    std::vector<ScreenShape> hud;
    ShadowMap shadow;
    bool shadowFailed = false;
    // The sun's shadows of the scenery (what is not a character), drawn into
    // the map once and again only when the scenery changes: a software GL pays
    // dearly for a second target every frame. Characters cast soft blobs
    // stretched away from the sun.
    const CameraItem* shadowCamera = nullptr;  // the view that samples the shadow map this frame
    std::unordered_map<int, std::vector<Instance>> casters;
    uint64_t casterSignature = 0, shadowSignature = 0;
    Mat4 shadowLight;
    Vec3 sunNow{0, 1, 0};
    GLuint casterBuffer = 0;
    size_t casterCapacity = 0;
    static constexpr int kShadowSize = 2048;
    GLuint atlasTexture = 0;
    // The heroes' portraits, drawn once from their figures.
    PortraitAtlas portraits;
    int portraitsDrawn = 0;
    // The scene last looked through for portraits (a new scene may take an old one's address).
    struct {
        const Scene* scene = nullptr;
        std::string name;
        size_t objects = 0;
    } portraitScene;
    // Where the screen pass's flat list changes texture: from this vertex on,
    // that one until the next change (a picture's, drawn by the picture
    // program, or the glyph atlas); empty: the glyph atlas throughout.
    std::vector<std::pair<size_t, GLuint>> flatTextures;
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
    struct Batch { int key; size_t first, count; bool transparent; int look; };
    std::vector<Instance> buckets[3 * 3];  // one key's instances by form and kind while batching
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
        if (casterBuffer) glDeleteBuffers(1, &casterBuffer);
        glDeleteBuffers(2 * kFlatPerFrame, flatBuffers);
        if (flatVao) glDeleteVertexArrays(1, &flatVao);
        if (skyBuffer) glDeleteBuffers(1, &skyBuffer);
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        if (atlasTexture) glDeleteTextures(1, &atlasTexture);
        if (lowFbo) glDeleteFramebuffers(1, &lowFbo);
        if (lowColor) glDeleteTextures(1, &lowColor);
        if (lowDepth) glDeleteRenderbuffers(1, &lowDepth);
        if (copyProgram) glDeleteProgram(copyProgram);
        for (auto& p : meshPrograms)
            if (p.id) glDeleteProgram(p.id);
        for (auto& p : skyPrograms)
            if (p.id) glDeleteProgram(p.id);
        if (flatProgram) glDeleteProgram(flatProgram);
        if (pictureProgram) glDeleteProgram(pictureProgram);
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
    void useTexture(GLuint texture) {
        const GLuint now = flatTextures.empty() ? atlasTexture : flatTextures.back().second;
        if (texture == now) return;
        if (!flatTextures.empty() && flatTextures.back().first == flat.size()) flatTextures.back().second = texture;
        else flatTextures.push_back({flat.size(), texture});
    }
    // Hero `hero`'s portrait over `r`, if its look is known.
    bool heroPortrait(int hero, const Rect& r, float alpha) {
        Rect uv;
        if (!portraits.cell(hero, uv)) return false;
        useTexture(portraits.texture());
        quad({r.x, r.y, 0}, {r.x + r.w, r.y, 0}, {r.x + r.w, r.y + r.h, 0}, {r.x, r.y + r.h, 0}, {1, 1, 1, alpha}, kSolid,
             uv.x, uv.y, uv.x + uv.w, uv.y + uv.h);
        useTexture(atlasTexture);
        ++portraitsDrawn;
        return true;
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
    void triangle(Vec2 a, Vec2 b, Vec2 c, Color col) {
        FlatVertex va{a.x, a.y, 0, 0, 0, col.r, col.g, col.b, col.a, kSolid};
        FlatVertex vb{b.x, b.y, 0, 0, 0, col.r, col.g, col.b, col.a, kSolid};
        FlatVertex vc{c.x, c.y, 0, 0, 0, col.r, col.g, col.b, col.a, kSolid};
        flat.insert(flat.end(), {va, vb, vc});
    }
    void glyphRun(const std::vector<GlyphQuad>& gs, Color c, Vec2 shift = {}) {
        for (auto& g : gs)
            quad({g.x0 + shift.x, g.y0 + shift.y, 0}, {g.x1 + shift.x, g.y0 + shift.y, 0},
                 {g.x1 + shift.x, g.y1 + shift.y, 0}, {g.x0 + shift.x, g.y1 + shift.y, 0}, c, kGlyph, g.u0, g.v0, g.u1,
                 g.v1);
    }
    // Text in screen pixels, with a drop shadow under light colours.
    void text(const std::string& str, const Rect& r, float px, int align, Color c, bool wrap = true);

    // The screen pass's flat lists as a Painter (client/paint.h), for the
    // client's own drawings (compass, pictures, overlays).
    class ScreenPainter final : public Painter {
    public:
        explicit ScreenPainter(Impl& impl) : I(impl) {}
        void rect(const Rect& r, Color c) override { I.rect(r, c); }
        void disc(Vec2 centre, float radius, Color c) override { I.disc(centre, radius, c); }
        void triangle(Vec2 a, Vec2 b, Vec2 c, Color col) override { I.triangle(a, b, c, col); }
        void text(const std::string& str, const Rect& r, float px, TextAlign align, Color c) override {
            I.text(str, r, px, static_cast<int>(align), c, false);
        }
        float textWidth(const std::string& str, float px) const override { return I.font->advance(str, px); }
        bool heroPortrait(int hero, const Rect& r, float alpha) override { return I.heroPortrait(hero, r, alpha); }
    private:
        Impl& I;
    };
    ScreenPainter painter() { return ScreenPainter(*this); }

    // --- the frame's passes, in frame order (see Renderer::render)
    struct Frame {
        Engine& engine;
        Scene* scene;
        int width, height;
        const OverlayState& overlay;
        FrameStats& stats;
        Clock::time_point start = Clock::now(), drawStart{}, screenStart{};
        double overlayMs = 0;                // building overlay geometry while drawing
        const CameraItem* main = nullptr;    // the camera character overlays follow
        float s = 1;                         // reference pixels → window pixels
        float fovScale = 1;                  // the player's field of view against the scene's own
        float resScale = 1;                  // the 3D view's share of the window's pixels (each way)
        std::vector<UiItem> ui;              // the widgets laid out, once a pass asks (uiOf)
        bool uiLaidOut = false;
    };
    static const std::vector<UiItem>& uiOf(Frame& f) {
        if (!f.uiLaidOut && f.scene) f.ui = layoutUi(*f.scene, f.width, f.height);
        f.uiLaidOut = true;
        return f.ui;
    }
    const Font* font = nullptr;
    std::vector<Rect> insets;  // partial views drawn over the main one (the minimap)

    struct Walker;
    double time = 0;  // the engine's, for what moves by itself (pickups bobbing)
    void collect(Frame& f);
    int addCharacter(SceneObject& o, const CharacterPresenter& p, const Mat4& world);

    void setUpCameras(Frame& f);
    void cullAndBatch(Frame& f);
    void preparePortraits(Frame& f);

    struct CameraLook {
        Color zenith, horizon, groundHaze;
        Vec3 forward, right, up;
        Atmosphere air;
        bool sunDisc = false;
        bool farGround = false;  // the sky's lower half is the map's ground going on
    };
    CameraLook lookOf(const CameraItem& ci) const;
    void addLook(Frame& f);
    void drawShadowMap(const CameraItem& ci);
    void drawFeedback(Frame& f);
    void beginDrawing(Frame& f);
    void drawWorld(Frame& f, const CameraItem& ci);
    void drawSky(const CameraItem& ci, const CameraLook& l);
    void drawMeshes(Frame& f, const CameraItem& ci, const CameraLook& l);
    void addShadows(const CameraItem& ci);
    void addLines(const CameraItem& ci, const CameraLook& l);
    void addTexts(const CameraItem& ci, const CameraLook& l);

    void beginScreen(Frame& f);
    // Makes (or resizes) and binds the lower-resolution target; false when the GL refuses it.
    bool bindLowResolution(const Frame& f);
    void drawCharacterOverlays(Frame& f);

    struct WidgetState {
        const SceneObject* hovered;
        const SceneObject* pressed;
        const InputField* focused;
        double realtime;
        float s;
    };
    void drawWidgets(Frame& f);
    void drawButton(const Button& b, const UiItem& it, const WidgetState& st);
    void drawSlider(const Slider& sl, const Rect& r);
    void drawInputField(const InputField& in, const Rect& r, const WidgetState& st);
    void drawRawImage(const RawImage& ri, const Rect& r, const WidgetState& st);
    void drawImage(const Image& im, const Rect& r, float s);

    void drawClientOverlays(Frame& f);
    void drawTouchControls(const TouchControls& tc, float s);
    void drawPause(const InputMapper& input, const Frame& f);
    void drawAdvertCard(const HouseAds& card, const Frame& f);
    void drawTurnScreen(const Frame& f);
    void drawNotices(const Frame& f);
    void endFrame(Frame& f, bool measureGpu);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const char* Renderer::meshVertexShader() { return kMeshVS; }
const char* Renderer::meshFragmentShader() { return kMeshFS; }
const char* Renderer::flatVertexShader() { return kFlatVS; }
const char* Renderer::flatFragmentShader() { return kFlatFS; }
const char* Renderer::skyVertexShader() { return kSkyVS; }
const char* Renderer::skyFragmentShader() { return kSkyFS; }
const char* Renderer::copyVertexShader() { return kCopyVS; }
const char* Renderer::copyFragmentShader() { return kCopyFS; }
const char* Renderer::pictureFragmentShader() { return kPictureFS; }

int Renderer::meshProgramCount() { return kMeshPrograms; }
const char* Renderer::meshProgramDefines(int i) { return kMeshDefines[std::clamp(i, 0, kMeshPrograms - 1)]; }
const char* Renderer::skyFarGroundDefines() { return kSkyDefines[1]; }

bool Renderer::compileProgram(const char* vs, const char* fs, bool es, unsigned& program, std::string* error,
                              const char* defines) {
    GLuint v = 0, f = 0;
    const std::string head = header(es) + (defines ? defines : "");
    if (!compile(GL_VERTEX_SHADER, head + withNoise(vs), v, error)) return false;
    if (!compile(GL_FRAGMENT_SHADER, head + withNoise(fs), f, error)) {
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
    if (!compileProgram(kCopyVS, kCopyFS, es, I.copyProgram, error)) return false;
    if (!compileProgram(kFlatVS, kPictureFS, es, I.pictureProgram, error)) return false;
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    for (int i = 0; i < kMeshPrograms; ++i) {
        Impl::MeshProgram& m = I.meshPrograms[i];
        if (!compileProgram(kMeshVS, kMeshFS, es, m.id, error, kMeshDefines[i])) return false;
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
        glUseProgram(m.id);
        if (m.uShadowMap >= 0) glUniform1i(m.uShadowMap, 1);
    }
    glUseProgram(0);
    if (!compileProgram(kFlatVS, kFlatFS, es, I.flatProgram, error)) return false;
    I.uFlatMatrix = u(I.flatProgram, "uMatrix");
    I.uAtlas = u(I.flatProgram, "uAtlas");
    for (int i = 0; i < 2; ++i) {
        Impl::SkyProgram& k = I.skyPrograms[i];
        if (!compileProgram(kSkyVS, kSkyFS, es, k.id, error, kSkyDefines[i])) return false;
        k.uBand = u(k.id, "uBand");
        k.uForward = u(k.id, "uForward");
        k.uRight = u(k.id, "uRight");
        k.uUp = u(k.id, "uUp");
        k.uTan = u(k.id, "uTan");
        k.uZenith = u(k.id, "uZenith");
        k.uHorizon = u(k.id, "uHorizon");
        k.uGround = u(k.id, "uGround");
        k.uSun = u(k.id, "uSkySun");
        k.uSunColor = u(k.id, "uSkySunColor");
        k.uSunDisc = u(k.id, "uSkySunDisc");
        k.uEye = u(k.id, "uSkyEye");
        k.uGroundY = u(k.id, "uGroundY");
        k.uGroundLit = u(k.id, "uGroundLit");
        k.uFog = u(k.id, "uSkyFog");
        k.uFogDensity = u(k.id, "uSkyFogDensity");
        k.uFogStart = u(k.id, "uSkyFogStart");
    }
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
    return true;
}

// ------------------------------------------------------------------ the frame
//
// One frame, pass by pass. Scene traversal first (what is drawn, from where):
// collect walks the active tree once, cameras sets up each camera's viewport
// and matrices, cull and batch packs what each camera sees into one instance
// buffer. Then drawing: the world through each camera, then screen space over
// everything: the overlays over characters, the scene's widgets, and the
// client's own overlays. Screen space is one draw at the end.

void Renderer::render(Engine& engine, int width, int height, const OverlayState& overlay) {
    Impl& I = *impl_;
    Impl::Frame f{engine, engine.scene(), std::max(1, width), std::max(1, height), overlay, stats_};
    f.fovScale = fieldOfViewScale;
    f.resScale = std::isfinite(resolutionScale) ? std::clamp(resolutionScale, 0.25f, 1.0f) : 1.0f;
    stats_ = {};
    I.drawCalls = 0;
    I.portraitsDrawn = 0;

    I.collect(f);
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

// ------------------------------------------------------------------ collect

// Walks the active tree once, building world matrices on the way down: mesh
// instances by mesh (opaque and transparent apart), lines, 3D texts, cameras,
// and characters as their presenters show them.
struct Renderer::Impl::Walker {
    Impl& I;
    size_t order = 0;
    void walk(SceneObject* o, const Mat4& parent, int character) {
        if (!o->activeSelf()) return;
        Mat4 world = parent * Mat4::trs(o->localPosition(), o->localRotation(), o->localScale());
        if (character < 0) {
            if (const CharacterPresenter* p = characterPresenter(*o)) {
                character = I.addCharacter(*o, *p, world);
                I.look.addCharacter(*o, I.characters.back().view);
            } else if (isPickup(*o)) {
                world = Mat4::trs({0, pickupBob(*o, I.time), 0}, Quat::identity(), Vec3::one()) * world;
            }
        }
        for (auto& comp : o->components()) {
            Component* c = comp.get();
            if (!c->enabled) continue;
            if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
                addMesh(*mr, world, character);
            } else if (auto* lr = dynamic_cast<LineRenderer*>(c)) {
                I.lines.push_back({lr, world});
            } else if (auto* t3 = dynamic_cast<Text3D*>(c)) {
                // A character's own name is drawn over its health bar already.
                bool isName = character >= 0 && !t3->text.empty() &&
                              t3->text == I.characters[static_cast<size_t>(character)].view.name;
                if (!isName) I.texts.push_back({t3, world, {world.m[12], world.m[13], world.m[14]}, character >= 0});
            } else if (auto* cam = dynamic_cast<Camera*>(c)) {
                I.cameras.push_back({cam, o->position(), o->rotation(), order++});
            }
        }
        for (SceneObject* ch : o->children()) walk(ch, world, character);
    }
    void addMesh(const MeshRenderer& mr, const Mat4& world, int character) {
        // The figure draws the body and weapons in their place.
        if (character >= 0 && I.look.replaced(&mr)) return;
        const float alpha = I.look.sceneMesh(mr, world);
        ShapeFit fit = fitShape(static_cast<int>(mr.shape), mr.size);
        if (fit.shape == static_cast<int>(Shape::Cylinder) && mr.color.a * alpha < 0.999f) {
            // A wide translucent wall round an area: a curtain, seen from inside it too.
            auto across = [&](int c, float size) {
                return std::fabs(size) * std::sqrt(world.m[c * 4] * world.m[c * 4] + world.m[c * 4 + 1] * world.m[c * 4 + 1] +
                                                   world.m[c * 4 + 2] * world.m[c * 4 + 2]);
            };
            if (std::min(across(0, mr.size.x), across(2, mr.size.z)) >= kCurtainWidth) fit = curtainFit(mr.size);
        }
        if (!I.fits.count(fit.meshKey)) I.fits[fit.meshKey] = fit;
        Instance in;
        Mat4 m = world * Mat4::trs({}, Quat::identity(), fit.scale);
        std::memcpy(in.model, m.m, sizeof in.model);
        in.color[0] = mr.color.r; in.color[1] = mr.color.g;
        in.color[2] = mr.color.b; in.color[3] = mr.color.a * alpha;
        in.params[0] = mr.emissive ? 1.0f : 0.0f;
        // Ground: the map's planes and the flat slabs laid on them (roads).
        const bool ground = fit.shape == static_cast<int>(Shape::Plane) ||
                            (fit.shape == static_cast<int>(Shape::Box) && mr.size.y < 0.25f && mr.size.x >= 2 && mr.size.z >= 2);
        in.params[1] = ground ? 1.0f : 0.0f;
        in.params[2] = in.params[3] = 0;
        (in.color[3] < 0.999f ? I.transparent : I.opaque)[fit.meshKey].push_back(in);
        // Scenery casts into the shadow map: solid, not the ground, not up in the sky.
        if (character < 0 && !ground && !mr.emissive && in.color[3] >= 0.999f && Frustum::radius(in.model) > 0.3f &&
            in.model[13] < 14.0f) {
            I.casters[fit.meshKey].push_back(in);
            uint64_t h = I.casterSignature ^ static_cast<uint64_t>(fit.meshKey);
            for (int k : {12, 13, 14, 0, 5, 10}) {
                uint32_t u;
                std::memcpy(&u, &in.model[k], sizeof u);
                h = (h ^ u) * 1099511628211ull;
            }
            I.casterSignature = h;
        }
        if (character >= 0 && !mr.emissive) {
            // Top of the mesh's bounds: centre plus half the y-row extents.
            float top = m.m[13] + 0.5f * (std::fabs(m.m[1]) + std::fabs(m.m[5]) + std::fabs(m.m[9]));
            if (fit.shape == static_cast<int>(Shape::Plane)) top = m.m[13];
            auto& ch = I.characters[static_cast<size_t>(character)];
            ch.top = std::max(ch.top, top);
        }
    }
};

int Renderer::Impl::addCharacter(SceneObject& o, const CharacterPresenter& p, const Mat4& world) {
    CharacterItem& c = characters.emplace_back();
    c.object = &o;
    p.present(c.view);
    c.position = {world.m[12], world.m[13], world.m[14]};
    c.top = -1e30f;  // raised by the character's own meshes
    return static_cast<int>(characters.size() - 1);
}

void Renderer::Impl::collect(Frame& f) {
    time = f.engine.time();
    look.begin(time);
    for (auto& [k, v] : casters) v.clear();
    casterSignature = 1469598103934665603ull;
    for (auto& [k, v] : opaque) v.clear();
    for (auto& [k, v] : transparent) v.clear();
    cameras.clear();
    lines.clear();
    texts.clear();
    characters.clear();
    if (f.scene) {
        Walker w{*this};
        for (SceneObject* root : f.scene->roots())
            if (!root->isTemplate()) w.walk(root, Mat4::identity(), -1);
    }
    // A character without meshes of its own: its height over its feet.
    for (auto& c : characters)
        if (c.top < -1e29f) c.top = c.position.y + c.view.height;
}

// ------------------------------------------------------------------ cameras

// Each camera's viewport and matrices, in depth order; a camera that a later
// full-screen camera paints over entirely is dropped. Character overlays
// follow the main camera, else the last full-screen one; the other partial
// views are insets (the minimap), framed on screen.
void Renderer::Impl::setUpCameras(Frame& f) {
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const CameraItem& a, const CameraItem& b) { return a.camera->depth < b.camera->depth; });
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    const Camera* heroCam = f.scene ? Camera::main(*f.scene) : nullptr;
    // The player's field of view widens the match view (the main camera of a scene with a player) only.
    const Camera* matchCam = f.scene && f.scene->findWithTag("Player") ? heroCam : nullptr;
    for (CameraItem& ci : cameras) {
        Camera& cam = *ci.camera;
        // The main camera is drawn from in front of any wall at the hero's back.
        if (&cam == heroCam && !cam.orthographic) ci.position = look.eyeFor(ci.position);
        ci.fov = std::clamp(cam.fieldOfView * (&cam == matchCam ? f.fovScale : 1.0f), 1.0f, 179.0f);
        // A camera framed by a widget (the minimap) draws inside it (client/screen_parts.h).
        ci.vp = cam.viewportFrame ? cameraViewport(cam, uiOf(f), f.width, f.height)
                                  : Rect{cam.viewport.x * W, cam.viewport.y * H, cam.viewport.w * W, cam.viewport.h * H};
        ci.full = ci.vp.x <= 0.5f && ci.vp.y <= 0.5f && ci.vp.x + ci.vp.w >= W - 0.5f && ci.vp.y + ci.vp.h >= H - 0.5f;
        float aspect = std::max(1.0f, ci.vp.w) / std::max(1.0f, ci.vp.h);
        float nearZ = std::max(0.01f, cam.nearClip), farZ = std::max(nearZ + 0.1f, cam.farClip);
        Mat4 proj = cam.orthographic ? Mat4::orthographic(std::max(0.01f, cam.orthographicSize), aspect, nearZ, farZ)
                                     : Mat4::perspective(ci.fov, aspect, nearZ, farZ);
        ci.viewProj = proj * Mat4::view(ci.position, ci.rotation);
    }
    for (size_t i = 0; i < cameras.size();) {
        bool covered = cameras[i].vp.w < 1 || cameras[i].vp.h < 1;
        for (size_t j = i + 1; j < cameras.size() && !covered; ++j) covered = cameras[j].full;
        if (covered) cameras.erase(cameras.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }

    Camera* mainCam = f.scene ? Camera::main(*f.scene) : nullptr;
    f.main = nullptr;
    insets.clear();
    for (const CameraItem& ci : cameras) {
        if (!ci.full) insets.push_back(ci.vp);
        if (ci.camera == mainCam || (!(f.main && f.main->camera == mainCam) && ci.full)) f.main = &ci;
    }
    f.stats.cameras = static_cast<int>(cameras.size());
}

// ------------------------------------------------------------------ the client's look

// Figures, weapons in hand, effects and the far ground, built for the main
// camera and added to the frame's instances like the scene's own meshes.
void Renderer::Impl::addLook(Frame& f) {
    LookCamera cam;
    if (f.main && !f.main->camera->orthographic) {
        const CameraItem& ci = *f.main;
        cam.position = ci.position;
        cam.forward = ci.rotation * Vec3::forward();
        cam.pixelsPerMetre = ci.vp.h * 0.5f / std::tan(ci.fov * 0.5f * kDeg2Rad);
        cam.valid = true;
        cam.outdoors = look.outdoors(ci.position, ci.camera->background);
    }
    parts.clear();
    look.build(cam, parts);
    for (const DrawPart& p : parts) {
        ShapeFit fit = fitShape(static_cast<int>(p.shape), p.size);
        if (!fits.count(fit.meshKey)) fits[fit.meshKey] = fit;
        Instance in;
        Mat4 m = p.world * Mat4::trs({}, Quat::identity(), fit.scale);
        std::memcpy(in.model, m.m, sizeof in.model);
        in.color[0] = p.color.r; in.color[1] = p.color.g;
        in.color[2] = p.color.b; in.color[3] = p.color.a;
        in.params[0] = p.glow;
        in.params[1] = p.ground;
        in.params[2] = p.minor ? 1.0f : 0.0f;
        in.params[3] = 0;
        (p.color.a < 0.999f ? transparent : opaque)[fit.meshKey].push_back(in);
    }
    // The sun's shadows, in the main view only: round the hero, else ahead of the camera.
    shadowCamera = nullptr;
    if (cam.valid && cam.outdoors && !shadowFailed) {
        if (!shadow.ready()) {
            std::string err;
            if (!shadow.init(kShadowSize, es, &err)) {
                std::fprintf(stderr, "duskward: no shadows (%s)\n", err.c_str());
                shadowFailed = true;
                return;
            }
        }
        shadowCamera = f.main;
        sunNow = lookOf(*f.main).air.sunDir;
        // One frame over the whole map.
        Vec3 lo, hi;
        look.groundBounds(lo, hi);
        const Vec3 centre = (lo + hi) * 0.5f;
        const float radius = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z));
        shadowLight = shadowMatrix(sunNow, centre, radius, kShadowSize);
        uint32_t u[3];
        std::memcpy(u, &sunNow, sizeof u);
        casterSignature = (casterSignature ^ u[0] ^ (uint64_t(u[1]) << 21) ^ (uint64_t(u[2]) << 42)) * 1099511628211ull;
    }
}

// ------------------------------------------------------------------ cull and batch

// For each camera, the instances its frustum sees, by mesh and (for round
// shapes) by level of detail from their size on screen, packed batch after
// batch into one buffer: opaque first, then transparent.
void Renderer::Impl::cullAndBatch(Frame& f) {
    packed.clear();
    batches.clear();
    std::vector<int> keys[2];
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& [k, v] : pass == 0 ? opaque : transparent)
            if (!v.empty()) keys[pass].push_back(k);
        std::sort(keys[pass].begin(), keys[pass].end());
    }
    for (CameraItem& ci : cameras) {
        Frustum fr(ci.viewProj);
        const Camera& cam = *ci.camera;
        // Pixels per metre at one metre (perspective) or anywhere (orthographic).
        float pxPerMetre = cam.orthographic ? ci.vp.h * 0.5f / std::max(0.01f, cam.orthographicSize)
                                            : ci.vp.h * 0.5f / std::tan(ci.fov * 0.5f * kDeg2Rad);
        auto detailOf = [&](const Instance& in) {
            float r = Frustum::radius(in.model) * pxPerMetre;
            if (!cam.orthographic) {
                Vec3 d{in.model[12] - ci.position.x, in.model[13] - ci.position.y, in.model[14] - ci.position.z};
                r /= std::max(0.1f, d.length());
            }
            return r < 12.0f ? 2 : r < 28.0f ? 1 : 0;
        };
        ci.batchFirst = batches.size();
        for (int pass = 0; pass < 2; ++pass)
            for (int k : keys[pass]) {
                bool round = fits[k].round();
                // By form (round shapes by their size on screen) and by kind of surface (its program).
                for (auto& b : buckets) b.clear();
                for (const Instance& in : (pass == 0 ? opaque : transparent)[k])
                    if (fr.sees(in.model) && !(cam.orthographic && in.params[2] > 0.5f))
                        buckets[(round ? detailOf(in) : 0) * 3 + in.look()].push_back(in);
                for (int detail = 0; detail < (round ? 3 : 1); ++detail) {
                    int key = k + detail * kLowDetailKey;
                    if (detail && !fits.count(key)) {
                        ShapeFit low = fits[k];
                        low.detail = detail;
                        fits[key] = low;
                    }
                    for (int look = 0; look < 3; ++look) {
                        const auto& b = buckets[detail * 3 + look];
                        if (b.empty()) continue;
                        batches.push_back({key, packed.size(), b.size(), pass == 1, look});
                        packed.insert(packed.end(), b.begin(), b.end());
                    }
                }
            }
        ci.batchCount = batches.size() - ci.batchFirst;
    }
    f.stats.instances = static_cast<int>(packed.size());
}

// ------------------------------------------------------------------ portraits

// The heroes' portraits are drawn (into their own texture) before the frame
// draws anything: in the first frame of a scene that holds one, shown or not
// (so that the drawing goes with the scene's loading, not with opening the
// screen that shows it), and again if the GL context lost them.
void Renderer::Impl::preparePortraits(Frame& f) {
    if (portraits.current() || !f.scene) return;
    const bool lost = portraits.drawings() > 0;
    if (!lost && f.scene == portraitScene.scene && f.scene->name() == portraitScene.name &&
        f.scene->objectCount() == portraitScene.objects)
        return;
    portraitScene = {f.scene, f.scene->name(), f.scene->objectCount()};
    for (const Image* im : f.scene->findComponentsOf<Image>(true)) {
        int hero = 0;
        if (iconForSprite(im->sprite, &hero) == Icon::Portrait && hero > 0) {
            portraits.prepare(f.engine, es);
            return;
        }
    }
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

// A view over a map gets the scene's sky and air (sun, fog by the map's reach);
// other views (menus, stages) keep a plain studio light.
Renderer::Impl::CameraLook Renderer::Impl::lookOf(const CameraItem& ci) const {
    CameraLook l;
    Color bg = ci.camera->background;
    l.forward = ci.rotation * Vec3::forward();
    l.right = ci.rotation * Vec3::right();
    l.up = ci.rotation * Vec3::up();
    const float reach = ci.camera->orthographic ? 0.0f : look.mapReach(ci.position);
    if (reach > 0 && look.outdoors(ci.position, bg)) {
        l.air = atmosphereFor(bg, reach);
        l.air.sunDir = look.sunDirection(l.air.sunDir);
        l.sunDisc = !look.sceneHasSun();
        l.farGround = true;
        l.zenith = l.air.zenith;
        l.horizon = l.air.horizon;
        l.groundHaze = l.air.ground;
        return l;
    }
    l.zenith = scaled(bg, 0.82f);
    l.horizon = mixColor(bg, {1, 1, 1, 1}, 0.45f);
    l.groundHaze = mixColor(l.horizon, {0.35f, 0.38f, 0.36f, 1}, 0.5f);
    Atmosphere& a = l.air;
    a.sunDir = Vec3{-0.45f, 0.8f, -0.4f}.normalized();
    a.sun = {0.78f, 0.74f, 0.66f, 1};
    a.ambientSky = {0.50f, 0.55f, 0.64f, 1};
    a.ambientGround = {0.30f, 0.28f, 0.26f, 1};
    a.fog = l.horizon;
    a.fogDensity = ci.camera->orthographic ? 0.0f : 0.006f;
    return l;
}

// The sky behind a perspective camera: a gradient by the view ray's height.
// Over a map the ground goes on below the horizon: that part of the view gets
// the program that draws it, the rest the plain sky's.
void Renderer::Impl::drawSky(const CameraItem& ci, const CameraLook& l) {
    float aspect = ci.vp.w / ci.vp.h;
    // At the far end of the depth range, behind everything already drawn.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const float ty = std::tan(ci.fov * 0.5f * kDeg2Rad);
    const bool far = l.farGround;
    auto draw = [&](const SkyProgram& k, float bottom, float top) {
        glUseProgram(k.id);
        glUniform2f(k.uBand, bottom, top);
        glUniform3f(k.uForward, l.forward.x, l.forward.y, l.forward.z);
        glUniform3f(k.uRight, l.right.x, l.right.y, l.right.z);
        glUniform3f(k.uUp, l.up.x, l.up.y, l.up.z);
        glUniform2f(k.uTan, ty * aspect, ty);
        glUniform3f(k.uZenith, l.zenith.r, l.zenith.g, l.zenith.b);
        glUniform3f(k.uHorizon, l.horizon.r, l.horizon.g, l.horizon.b);
        glUniform3f(k.uGround, l.groundHaze.r, l.groundHaze.g, l.groundHaze.b);
        glUniform3f(k.uSun, l.air.sunDir.x, l.air.sunDir.y, l.air.sunDir.z);
        glUniform3f(k.uSunColor, l.air.sun.r, l.air.sun.g, l.air.sun.b);
        glUniform1f(k.uSunDisc, l.sunDisc ? 1.0f : 0.0f);
        if (k.uEye >= 0) {
            const Atmosphere& a = l.air;
            const Color g = look.groundColour();
            const float sun = std::max(0.0f, a.sunDir.y);
            glUniform3f(k.uEye, ci.position.x, ci.position.y, ci.position.z);
            glUniform1f(k.uGroundY, look.groundHeight());
            glUniform3f(k.uGroundLit, g.r * (a.ambientSky.r + a.sun.r * sun), g.g * (a.ambientSky.g + a.sun.g * sun),
                        g.b * (a.ambientSky.b + a.sun.b * sun));
            glUniform3f(k.uFog, a.fog.r, a.fog.g, a.fog.b);
            glUniform1f(k.uFogDensity, a.fogDensity);
            glUniform1f(k.uFogStart, a.fogStart);
        }
        glBindVertexArray(skyVao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++drawCalls;
    };
    // Where the horizon crosses the view (a level camera sees it as a row): the
    // ray (forward + y·tan·up) is level at y = −forward.y / (tan · up.y).
    float horizon = -1;
    if (far) horizon = std::fabs(l.right.y) < 1e-3f && l.up.y > 0.05f ? -l.forward.y / (ty * l.up.y) : 2.0f;
    const float split = std::clamp(horizon, -1.0f, 1.0f);
    const float overlap = 4.0f / std::max(1.0f, ci.vp.h);  // a few pixels, drawn again by the ground's program
    if (split < 1) draw(skyPrograms[0], std::max(-1.0f, split - overlap), 1);
    if (far && split > -1) draw(skyPrograms[1], -1, horizon > 1 ? 1.0f : split + overlap);
    glDepthMask(GL_TRUE);
}

// The camera's batches, lit by one sun and a sky/ground ambient, fogged
// towards the horizon; each batch through the program for its kind of surface.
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
    if (shadowed) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow.texture());
        glActiveTexture(GL_TEXTURE0);
    }
    bool ready[kMeshPrograms] = {};
    int current = -1;
    auto use = [&](int i) {
        const MeshProgram& m = meshPrograms[i];
        glUseProgram(m.id);
        current = i;
        if (ready[i]) return;
        ready[i] = true;  // this camera's uniforms, once per program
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
    };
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
    glDisable(GL_CULL_FACE);
}

// The scenery into the sun's depth map, from its own instance buffer, at the
// coarsest forms (a shadow needs only the outline).
void Renderer::Impl::drawShadowMap(const CameraItem&) {
    std::vector<Instance> all;
    std::vector<std::pair<int, std::pair<size_t, size_t>>> runs;
    std::vector<int> keys;
    for (auto& [k, v] : casters)
        if (!v.empty()) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    for (int k : keys) {
        const ShapeFit& fit = fits[k];
        int key = fit.round() ? k + 2 * kLowDetailKey : k;
        if (key != k && !fits.count(key)) {
            ShapeFit low = fit;
            low.detail = 2;
            fits[key] = low;
        }
        runs.push_back({key, {all.size(), casters[k].size()}});
        all.insert(all.end(), casters[k].begin(), casters[k].end());
    }
    if (!casterBuffer) glGenBuffers(1, &casterBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, casterBuffer);
    const size_t bytes = all.size() * sizeof(Instance);
    if (bytes > casterCapacity) {
        casterCapacity = std::max(bytes, casterCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(casterCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), all.data());
    glFrontFace(GL_CW);
    shadow.begin(shadowLight);
    const GLuint frameBuffer = instanceBuffer;
    instanceBuffer = casterBuffer;
    for (auto& [key, run] : runs) {
        auto& gm = mesh(key);
        glBindVertexArray(gm.vao);
        pointInstances(run.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.second));
        ++drawCalls;
    }
    instanceBuffer = frameBuffer;
    shadow.end();
}

// A soft dark disc under every standing character (perspective views only),
// where the sun's shadow map does not reach.
void Renderer::Impl::addShadows(const CameraItem& ci) {
    if (ci.camera->orthographic) return;
    for (const CharacterItem& c : characters) {
        if (!c.view.standing()) continue;
        if (&ci == shadowCamera) {
            // Stretched away from the sun, as long as the body's shadow would be.
            Vec3 away{-sunNow.x, 0, -sunNow.z};
            const float flat = away.length();
            const float len = flat > 1e-3f ? std::min(3.0f, c.view.height * flat / std::max(0.25f, sunNow.y)) : 0.0f;
            away = flat > 1e-3f ? away / flat : Vec3{1, 0, 0};
            const Vec3 side{-away.z, 0, away.x};
            const Vec3 mid = c.position + away * (len * 0.45f) + Vec3{0, 0.03f, 0};
            const Vec3 a = away * (len * 0.55f + 0.35f), b = side * 0.38f;
            quad(mid - a - b, mid + a - b, mid + a + b, mid - a + b, {0, 0, 0, 0.32f}, kBlob, -1, -1, 1, 1);
            continue;
        }
        float r = 0.55f;
        Vec3 p{c.position.x, c.position.y + 0.03f, c.position.z};
        quad({p.x - r, p.y, p.z - r}, {p.x + r, p.y, p.z - r}, {p.x + r, p.y, p.z + r}, {p.x - r, p.y, p.z + r},
             {0, 0, 0, 0.35f}, kBlob, -1, -1, 1, 1);
    }
}

// Line renderers as ribbons facing the camera, never thinner than about two pixels.
void Renderer::Impl::addLines(const CameraItem& ci, const CameraLook& l) {
    const Camera& cam = *ci.camera;
    for (auto& li : lines) {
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

// ------------------------------------------------------------------ screen space

bool Renderer::Impl::bindLowResolution(const Frame& f) {
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.width) * f.resScale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(f.height) * f.resScale)));
    if (!lowFbo || w != lowW || h != lowH) {
        if (!lowFbo) {
            glGenFramebuffers(1, &lowFbo);
            glGenTextures(1, &lowColor);
            glGenRenderbuffers(1, &lowDepth);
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

// ------------------------------------------------------------------ character overlays

// A health bar and the name over every standing character the main camera
// sees (not under an inset), green for the player's side, red for the others.
// The player's crosshair, hit marker and hurt flash, over the world.
void Renderer::Impl::drawFeedback(Frame& f) {
    hud.clear();
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    Vec2 aim{W * 0.5f, H * 0.5f};
    Vec3 at;
    if (f.main && look.aimPoint(at) && f.main->viewProj.clipW(at) > 0.1f) {
        Vec3 ndc = f.main->viewProj.transformPoint(at);
        const Rect& vp = f.main->vp;
        if (std::fabs(ndc.x) < 1 && std::fabs(ndc.y) < 1)
            aim = {vp.x + (ndc.x * 0.5f + 0.5f) * vp.w, vp.y + (ndc.y * 0.5f + 0.5f) * vp.h};
    }
    look.screen(aim, W, H, f.s, hud);
    for (const ScreenShape& sh : hud) {
        switch (sh.kind) {
            case ScreenShape::Rect: rect({sh.x, sh.y, sh.w, sh.h}, sh.color); break;
            case ScreenShape::Disc: disc({sh.x, sh.y}, sh.w, sh.color); break;
            case ScreenShape::Ring: disc({sh.x, sh.y}, sh.w, sh.color, kRing); break;
            case ScreenShape::Line: {
                Vec3 a{sh.x, sh.y, 0}, b{sh.w, sh.h, 0};
                Vec3 d = (b - a).normalized();
                Vec3 n = Vec3{-d.y, d.x, 0} * (sh.thickness * 0.5f);
                quad(a - n, b - n, b + n, a + n, sh.color, kSolid);
                break;
            }
        }
    }
}

void Renderer::Impl::drawCharacterOverlays(Frame& f) {
    if (!f.main) return;
    const CameraItem& main = *f.main;
    const float s = f.s;
    int playerSide = 0;
    bool havePlayerSide = false;
    for (const CharacterItem& c : characters)
        if (c.view.player && c.view.hasSide) { playerSide = c.view.side; havePlayerSide = true; }
    // Without a player in the scene, side 1 (the houses' and heroes') is ours.
    const int ours = havePlayerSide ? playerSide : 1;
    for (const CharacterItem& c : characters) {
        const CharacterView& v = c.view;
        // The player's own health is on the HUD; over the hero it would sit on the crosshair.
        if (!v.standing() || v.maxHealth <= 0 || v.player) continue;
        Vec3 anchor{c.position.x, c.top + 0.35f, c.position.z};
        float w = main.viewProj.clipW(anchor);
        if (w <= 0.05f) continue;
        Vec3 ndc = main.viewProj.transformPoint(anchor);
        if (std::fabs(ndc.x) > 1.1f || std::fabs(ndc.y) > 1.1f || ndc.z > 1.0f) continue;
        Vec2 p{main.vp.x + (ndc.x * 0.5f + 0.5f) * main.vp.w, main.vp.y + (ndc.y * 0.5f + 0.5f) * main.vp.h};
        if (std::any_of(insets.begin(), insets.end(), [&](const Rect& r) { return r.contains(p); })) continue;
        float dist = (anchor - main.position).length();
        float k = std::clamp(10.0f / std::max(dist, 0.1f), 0.55f, 1.0f) * s;
        Rect bar{p.x - 45 * k, p.y, 90 * k, 9 * k};
        bool friendly = v.player || (v.hasSide && v.side == ours);
        Color fill = friendly ? Color{0.25f, 0.85f, 0.35f, 1} : Color{0.9f, 0.22f, 0.18f, 1};
        rect({bar.x - 1.5f * k, bar.y - 1.5f * k, bar.w + 3 * k, bar.h + 3 * k}, {0, 0, 0, 0.7f});
        rect(bar, {0.15f, 0.15f, 0.15f, 0.8f});
        rect({bar.x, bar.y, bar.w * std::clamp(v.fraction(), 0.0f, 1.0f), bar.h}, fill);
        if (!v.name.empty())
            text(v.name, {bar.x - 60 * k, bar.y + bar.h + 2 * k, bar.w + 120 * k, 20 * k}, std::max(11.0f, 17 * k), 1,
                 {1, 1, 1, 1}, false);
    }
}

// ------------------------------------------------------------------ widgets

// The scene's widgets where the layout puts them, parents before children.
void Renderer::Impl::drawWidgets(Frame& f) {
    if (!f.scene) return;
    const auto& items = uiOf(f);
    f.stats.widgets = static_cast<int>(items.size());
    const UiPointer* ui = f.overlay.ui;
    WidgetState st{ui ? ui->hovered() : nullptr, ui ? ui->pressed() : nullptr, ui ? ui->focused() : nullptr,
                   f.engine.realtime(), f.s};
    for (const UiItem& it : items) {
        Widget* w = it.widget;
        if (auto* t = dynamic_cast<Text*>(w)) text(t->text, it.rect, t->fontSize * f.s, static_cast<int>(t->alignment), t->color);
        else if (auto* b = dynamic_cast<Button*>(w)) drawButton(*b, it, st);
        else if (auto* sl = dynamic_cast<Slider*>(w)) drawSlider(*sl, it.rect);
        else if (auto* in = dynamic_cast<InputField*>(w)) drawInputField(*in, it.rect, st);
        else if (auto* ri = dynamic_cast<RawImage*>(w)) drawRawImage(*ri, it.rect, st);
        else if (auto* im = dynamic_cast<Image*>(w)) drawImage(*im, it.rect, f.s);
    }
}

void Renderer::Impl::drawButton(const Button& b, const UiItem& it, const WidgetState& st) {
    const Rect& r = it.rect;
    Color c = b.color;
    if (!b.interactable) c = mixColor(c, {0.5f, 0.5f, 0.5f, c.a}, 0.6f);
    else if (st.pressed == it.object) c = scaled(c, 0.75f);
    else if (st.hovered == it.object) c = mixColor(c, {1, 1, 1, c.a}, 0.25f);
    rect(r, c);
    if (c.a > 0.05f) {
        rect({r.x, r.y, r.w, std::max(2.0f, r.h * 0.06f)}, {0, 0, 0, 0.25f * c.a});
        if (st.hovered == it.object && b.interactable) frame(r, std::max(1.5f, 2 * st.s), {1, 1, 1, 0.7f});
    }
}

void Renderer::Impl::drawSlider(const Slider& sl, const Rect& r) {
    float range = sl.maxValue - sl.minValue;
    float f = range != 0 ? std::clamp((sl.value - sl.minValue) / range, 0.0f, 1.0f) : 0.0f;
    Rect track{r.x, r.y + r.h * 0.3f, r.w, r.h * 0.4f};
    rect(track, {0.1f, 0.1f, 0.12f, 0.75f * sl.color.a});
    rect({track.x, track.y, track.w * f, track.h}, sl.color);
    disc({r.x + r.w * f, r.y + r.h * 0.5f}, r.h * 0.5f, mixColor(sl.color, {1, 1, 1, 1}, 0.6f));
}

// A box with its text (or the greyed placeholder) and, when focused, a blinking caret.
void Renderer::Impl::drawInputField(const InputField& in, const Rect& r, const WidgetState& st) {
    const float s = st.s;
    rect(r, in.color);
    frame(r, std::max(1.0f, 2 * s), st.focused == &in ? Color{0.25f, 0.55f, 1, 1} : Color{0, 0, 0, 0.5f});
    float px = std::max(10.0f, r.h * 0.5f);
    Rect inner{r.x + 8 * s, r.y, r.w - 16 * s, r.h};
    bool empty = in.text.empty();
    const std::string& shown = empty ? in.placeholder : in.text;
    Color tc = empty ? Color{0.45f, 0.45f, 0.45f, 1} : Color{0.08f, 0.08f, 0.1f, 1};
    text(shown, inner, px, 0, tc, false);
    if (st.focused == &in && std::fmod(st.realtime, 1.0) < 0.6) {
        float cx = inner.x + (empty ? 0.0f : font->advance(in.text, px)) + 2;
        rect({cx, r.y + r.h * 0.2f, std::max(1.5f, 2 * s), r.h * 0.6f}, {0.1f, 0.1f, 0.1f, 1});
    }
}


// A raw image is a tinted rectangle, except a compass texture: the heading
// strip (client/compass_strip.h).
void Renderer::Impl::drawRawImage(const RawImage& ri, const Rect& r, const WidgetState& st) {
    if (!isCompassTexture(ri.texture)) {
        rect(r, ri.color);
        return;
    }
    ScreenPainter p = painter();
    drawCompassStrip(p, r, ri.uvRect.x, ri.uvRect.w, ri.color, st.s);
}

// An image's sprite name picks its look: a picture (client/icons.h), or a
// rectangle filled from the left by its fill amount.
void Renderer::Impl::drawImage(const Image& im, const Rect& r, float s) {
    int hero = 0;
    if (Icon icon = iconForSprite(im.sprite, &hero); icon != Icon::None) {
        ScreenPainter p = painter();
        drawIcon(p, icon, r, im.color, hero, s);
    } else {
        rect({r.x, r.y, r.w * std::clamp(im.fillAmount, 0.0f, 1.0f), r.h}, panelFill(im.sprite, im.color));
    }
}

// ------------------------------------------------------------------ client overlays

// What the client draws of its own, over the scene: touch controls, the pause
// panel, the statistics line, the advert card, and over everything the
// engine's notices.
void Renderer::Impl::drawClientOverlays(Frame& f) {
    const OverlayState& ov = f.overlay;
    if (ov.input && ov.input->touchControlsVisible()) drawTouchControls(ov.input->touch, f.s);
    if (ov.input && ov.input->paused()) drawPause(*ov.input, f);
    if (!ov.corner.empty()) {
        const Rect box = statisticsBox(f.width, f.height);
        rect(box, {0, 0, 0, 0.55f});
        text(ov.corner, box, kStatisticsTextPx * f.s, 1, {1, 1, 0.7f, 1}, false);
    }
    if (ov.card && ov.card->shown()) drawAdvertCard(*ov.card, f);
    drawNotices(f);
    if (ov.turnPhone) drawTurnScreen(f);
}

// A portrait window: the game waits, and asks for the phone to be turned.
void Renderer::Impl::drawTurnScreen(const Frame& f) {
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    const float s = std::min(W, H) / 720.0f;
    rect({0, 0, W, H}, {0.04f, 0.05f, 0.1f, 1});
    // A phone on its side, with an arrow turning it.
    const float pw = std::min(W * 0.5f, 420 * s), ph = pw * 0.5f;
    const Rect phone{(W - pw) * 0.5f, H * 0.55f, pw, ph};
    frame(phone, std::max(3.0f, 10 * s), {0.95f, 0.85f, 0.55f, 1});
    disc({phone.x + pw - 18 * s, phone.y + ph * 0.5f}, std::max(3.0f, 7 * s), {0.95f, 0.85f, 0.55f, 1});
    const float px = std::max(22.0f, 48 * s);
    text("Turn your phone", {0, H * 0.38f, W, px * 1.4f}, px, 1, {1, 1, 1, 1}, false);
    text("Duskward plays in landscape", {W * 0.05f, H * 0.28f, W * 0.9f, px}, px * 0.62f, 1, {0.85f, 0.88f, 1, 1});
}

// The phone controls (client/touch_controls.h).
void Renderer::Impl::drawTouchControls(const TouchControls& tc, float s) {
    ScreenPainter p = painter();
    client::drawTouchControls(p, tc, s);
}

// The pause menu, its question and the settings screen (client/overlay_menu.h).
void Renderer::Impl::drawPause(const InputMapper& input, const Frame& f) {
    ScreenPainter p = painter();
    input.menu.draw(p, input.pointerPosition(), f.s);
}

// The house card: a dusk sky over a row of houses, the game's name and the way out.
void Renderer::Impl::drawAdvertCard(const HouseAds& card, const Frame& f) {
    const float s = f.s;
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    const Color top{0.07f, 0.06f, 0.18f, 1}, mid{0.36f, 0.16f, 0.34f, 1}, low{0.95f, 0.5f, 0.22f, 1};
    const int bands = 32;
    for (int i = 0; i < bands; ++i) {
        float t = (static_cast<float>(i) + 0.5f) / bands;  // 0 bottom → 1 top
        Color c = t < 0.45f ? mixColor(low, mid, t / 0.45f) : mixColor(mid, top, (t - 0.45f) / 0.55f);
        rect({0, H * static_cast<float>(i) / bands, W, H / bands + 1}, c);
    }
    const float ground = H * 0.2f;
    disc({W * 0.68f, ground + H * 0.1f}, H * 0.2f, {1.0f, 0.72f, 0.35f, 0.25f}, kBlob);
    disc({W * 0.68f, ground + H * 0.1f}, H * 0.09f, {1.0f, 0.78f, 0.42f, 1});
    rect({0, 0, W, ground}, {0.05f, 0.04f, 0.08f, 1});
    const Color wall{0.09f, 0.07f, 0.13f, 1}, lit{1.0f, 0.82f, 0.45f, 1};
    float x = -20 * s;
    for (int i = 0; x < W; ++i) {
        float w = (90 + 37 * static_cast<float>((i * 7) % 5)) * s, h = (70 + 23 * static_cast<float>((i * 3) % 4)) * s;
        float roof = w * 0.42f;
        rect({x, ground, w, h}, wall);
        quad({x - 6 * s, ground + h, 0}, {x + w + 6 * s, ground + h, 0}, {x + w * 0.5f, ground + h + roof, 0},
             {x + w * 0.5f, ground + h + roof, 0}, wall, kSolid);
        if (i % 3 != 1) rect({x + w * 0.25f, ground + h * 0.45f, w * 0.16f, h * 0.22f}, lit);
        if (i % 2 == 0) rect({x + w * 0.6f, ground + h * 0.45f, w * 0.16f, h * 0.22f}, lit);
        x += w + 26 * s;
    }
    text(card.title, {0, H * 0.6f, W, H * 0.2f}, 112 * s, 1, {1, 0.95f, 0.86f, 1}, false);
    text(card.line, {W * 0.1f, H * 0.5f, W * 0.8f, H * 0.08f}, 34 * s, 1, {1, 0.9f, 0.8f, 1});
    float pulse = 0.75f + 0.25f * std::cos(static_cast<float>(f.engine.realtime()) * 4.0f);
    text(card.hint, {0, ground * 0.35f, W, ground * 0.4f}, 30 * s, 1, {1, 1, 1, pulse});
    rect({0, 0, W * (1.0f - card.progress()), 6 * s}, {1.0f, 0.78f, 0.42f, 0.9f});
}

// The engine's notices (client/notice_overlay.h): boxed lines of text.
void Renderer::Impl::drawNotices(const Frame& f) {
    for (const NoticeBox& b : layoutNotices(f.engine.notices(), *font, f.width, f.height)) {
        rect(b.box, {0.1f, 0.06f, 0.05f, 0.92f});
        frame(b.box, 2 * f.s, {1.0f, 0.72f, 0.3f, 0.95f});
        float y = b.box.y + b.box.h - (b.box.h - b.lineHeight * static_cast<float>(b.lines.size())) * 0.5f;
        for (const std::string& line : b.lines) {
            y -= b.lineHeight;
            text(line, {b.box.x, y, b.box.w, b.lineHeight}, b.textPx, 1, {1.0f, 0.93f, 0.8f, 1}, false);
        }
    }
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
