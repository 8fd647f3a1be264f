#pragma once
// The renderer's insides, shared by its passes (one file each): the draw
// lists (render_lists.cpp), the sky (render_sky.cpp), the shadows
// (render_shadows.cpp), the meshes and world overlays (render_meshes.cpp) and
// screen space: the painter (render_screen.cpp), the widgets
// (render_widgets.cpp) and the overlays (render_overlays.cpp). render() in
// renderer.cpp calls them in frame order. Private to those files.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/font.h"
#include "client/nameplates.h"
#include "client/gl_objects.h"
#include "client/mesh.h"
#include "client/paint.h"
#include "client/portraits.h"
#include "client/quality.h"
#include "client/render_effects.h"
#include "client/renderer.h"
#include "client/scene_look.h"
#include "client/sky_image.h"
#include "client/skinned_figures.h"
#include "client/ui_layout.h"
#include "client/world_look.h"
#include "client/world_models.h"
#include "engine/core/character_view.h"
#include "engine/core/components.h"
#include "engine/core/ui.h"

namespace dw::client {

struct TouchControls;

using Clock = std::chrono::steady_clock;
inline double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The mesh program's kinds of surface (client/shaders/mesh.frag.glsl).
enum MeshLook { kLookLit = 0, kLookGround = 1, kLookGlow = 2 };
constexpr int kMeshPrograms = 5;  // lit, ground, glow; lit and ground again with the shadow map
inline int meshProgramFor(int look, bool shadowed) { return look == kLookGlow || !shadowed ? look : 3 + look; }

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

// ------------------------------------------------------------------ GL state

// The lit surface's light for a camera (chunks/surface.glsl), linear.
struct SurfaceLight {
    Vec3 sh[9];          // diffuse light of the sky without its sun
    Vec3 sun;            // on a surface facing it
    Vec3 fog;            // the horizon's average
    float exposure = 1;
    float reflect = 0;   // 1: the sky's picture reflects (an image sky)
    GLuint skyTexture = 0;
    GLuint skyPicture = 0;  // the sky's own picture in display colours (QualityLevel::skyBaked), else 0
};

struct Renderer::Impl {
    bool es = false;
    GlProgram copyProgram, pictureProgram;
    GLint uCopyScene = -1;
    // The 3D view's own target while it is drawn at a lower resolution.
    GlFramebuffer lowFbo;
    GlTexture lowColor;
    GlRenderbuffer lowDepth;
    int lowW = 0, lowH = 0;
    GLint windowFbo = 0;  // where the frame goes (the window or a screenshot's target)
    struct MeshProgram {
        GlProgram id;
        GLint uViewProj = -1, uCamPos = -1, uSunDir = -1, uSunColor = -1, uSH = -1, uFogColor = -1, uFogDensity = -1,
              uFogStart = -1, uExposure = -1, uReflect = -1, uSkyMap = -1, uLight = -1, uShadowMap = -1,
              uShadowTexel = -1;
        // Finds the lit surface's uniforms (chunks/surface.glsl: the plain and the skinned
        // programs and the sky share them), points the shadow map at texture unit 1 and the
        // sky's picture at unit 2; leaves the program in use.
        void locate() {
            auto u = [this](const char* n) { return glGetUniformLocation(id, n); };
            uViewProj = u("uViewProj");
            uCamPos = u("uCamPos");
            uSunDir = u("uSunDir");
            uSunColor = u("uSunColor");
            uSH = u("uSH");
            uFogColor = u("uFogColor");
            uFogDensity = u("uFogDensity");
            uFogStart = u("uFogStart");
            uExposure = u("uExposure");
            uReflect = u("uReflect");
            uSkyMap = u("uSkyMap");
            uLight = u("uLight");
            uShadowMap = u("uShadowMap");
            uShadowTexel = u("uShadowTexel");
            glUseProgram(id);
            if (uShadowMap >= 0) glUniform1i(uShadowMap, 1);
            if (uSkyMap >= 0) glUniform1i(uSkyMap, 2);
        }
    };
    MeshProgram meshPrograms[kMeshPrograms];
    struct SkyProgram {
        MeshProgram surface;  // the lit surface's uniforms (the far ground, fog and the display's curve)
        GLint uBand = -1, uForward = -1, uRight = -1, uUp = -1, uTan = -1, uZenith = -1, uHorizon = -1, uGround = -1,
              uSun = -1, uSunColor = -1, uSunDisc = -1, uGroundY = -1, uGroundColour = -1;
    };
    SkyProgram skyPrograms[2];  // the sky alone; the sky with the far ground below the horizon
    GlProgram flatProgram;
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
    GlBuffer casterBuffer;
    size_t casterCapacity = 0;
    float shadowTexelMetres = 0.05f;  // a shadow map texel's size in the world
    // The device's quality tier and what it sets (client/quality.h).
    QualityLevel quality = qualityLevel(QualityTier::High);
    std::string qualityDefines() const { return quality.shaderDefines(); }
    // The image skies (content/skies), read and uploaded at the first frame.
    struct Sky {
        SkyImage image;  // its sun and coefficients (the picture is in the texture)
        Vec3 horizon;
        GlTexture texture;
        GlTexture baked;  // QualityLevel::skyBaked: level 0 hazed, exposed and curved as the sky's shader does
        Color bakedHorizon;  // its colour at and below the horizon
        bool ok = false;
    };
    Sky skies[2];  // dusk, day
    bool skiesTried = false;
    bool duskScene = false;  // the wave yard's: dusk whatever its cameras' backgrounds
    void prepareSkies(const Engine& engine);
    const SurfaceLight* light = nullptr;  // the camera's being drawn (setCameraUniforms)
    GlTexture atlasTexture;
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
    GlBuffer instanceBuffers[2];
    size_t instanceCapacity[2] = {};
    GLuint instanceBuffer = 0;  // the one the mesh draws read now
    GlVertexArray flatVao;
    GlBuffer flatBuffers[2 * kFlatPerFrame];
    size_t flatCapacity[2 * kFlatPerFrame] = {};
    int parity = 0, flatUsed = 0;
    GlVertexArray skyVao;
    GlBuffer skyBuffer;

    struct GpuMesh {
        GlVertexArray vao;
        GlBuffer vbo, ibo;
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
    std::vector<int> batchKeys[2];  // the meshes with instances, opaque and transparent, sorted
    std::vector<CameraItem> cameras;
    std::vector<LineItem> lines;
    std::vector<TextItem> texts;
    std::vector<CharacterItem> characters;
    std::vector<FlatVertex> flat;
    std::vector<GlyphQuad> glyphs;
    int drawCalls = 0;

    // A mesh's GL buffers, made on first use; the instances its draw reads (render_meshes.cpp).
    GpuMesh& mesh(int key);
    void pointInstances(size_t first);

    // The flat list drawn, one draw per run of one texture (render_screen.cpp).
    void drawFlat(const Mat4& matrix);
    // The texture the flat vertices from here on sample.
    void useTexture(GLuint texture);
    // Hero `hero`'s portrait over `r`, if its look is known.
    bool heroPortrait(int hero, const Rect& r, float alpha);
    void bindFlatLayout();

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

    // --- the frame's passes, in frame order (see Renderer::render); each file
    // holds one pass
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
        bool uiLaidOut = false;              // uiItems holds this frame's widgets
    };
    std::vector<UiItem> uiItems;  // the widgets laid out, once a pass asks (uiOf); its room kept
    const std::vector<UiItem>& uiOf(Frame& f) {
        if (!f.uiLaidOut) {
            if (f.scene) layoutUi(*f.scene, f.width, f.height, uiItems);
            else uiItems.clear();
        }
        f.uiLaidOut = true;
        return uiItems;
    }
    const Font* font = nullptr;
    std::vector<Rect> insets;  // partial views drawn over the main one (the minimap)

    // Draw lists (render_lists.cpp).
    struct Walker;
    double time = 0;  // the engine's, for what moves by itself (pickups bobbing)
    void collect(Frame& f);
    int addCharacter(SceneObject& o, const CharacterPresenter& p, const Mat4& world);
    void setUpCameras(Frame& f);
    void addLook(Frame& f);
    void cullAndBatch(Frame& f);
    void preparePortraits(Frame& f);

    // Sky (render_sky.cpp).
    struct CameraLook {
        SurfaceLight light;
        Color zenith, horizon, groundHaze;
        Vec3 forward, right, up;
        Atmosphere air;
        bool sunDisc = false;
        bool farGround = false;  // the sky's lower half is the map's ground going on
    };
    CameraLook lookOf(const CameraItem& ci) const;
    void drawSky(const CameraItem& ci, const CameraLook& l);

    // Shadows (render_shadows.cpp).
    void drawShadowMap(const CameraItem& ci);
    void addShadows(const CameraItem& ci);

    // Skinned figures (render_skinned.cpp): their program, lit and shadowed,
    // and each asset's meshes, made once the setting asks for them.
    struct SkinnedProgram {
        MeshProgram m;
        GLint uModel = -1, uColor = -1, uJoints = -1;
    };
    SkinnedProgram skinnedPrograms[2];
    SkinnedFigures skinned;
    bool skinnedTried = false;
    std::vector<GpuMesh> skinnedMeshes;  // per asset and variant (kSkinVariants each), its meshes in one
    // Skinning on the CPU (a software GL, whose vertex stage runs on the
    // submitting thread and pays dearly for the joints' indexing): each
    // variant's vertices kept here, every figure of a pass skinned into one
    // stream and drawn at once by a program that only places them.
    struct SkinnedSource {
        std::vector<SkinnedVertex> vertices;
        std::vector<uint8_t> part;
        std::vector<uint32_t> indices;
    };
    struct StreamVertex {
        float position[3];
        float normal[3];
        uint8_t color[4];
    };
    std::vector<SkinnedSource> skinnedSources;  // as skinnedMeshes
    std::vector<StreamVertex> streamVertices;
    std::vector<uint32_t> streamIndices;
    std::vector<Mat4> streamJoints;
    // The solid and the faded figures, skinned once a frame for the first
    // camera that draws them (the main view); later ones (the minimap) reuse them.
    GpuMesh skinnedStream[2];
    unsigned streamFrame[2] = {0, 0};
    int streamFigures[2] = {0, 0};
    unsigned renderSerial = 0;
    MeshProgram cpuSkinnedPrograms[2];
    bool skinOnCpu = false;
    void drawSkinnedOnCpu(Frame& f, const CameraItem& ci, const CameraLook& l, bool shadowed, bool faded);
    // Skins this frame's solid (or faded) figures in view of `ci` into `stream`; how many.
    int skinIntoStream(const CameraItem& ci, bool faded, GpuMesh& stream);
    bool initSkinned(std::string* error);
    // The figures loaded (once); false when they cannot be, and the articulated look stays.
    bool prepareSkinned(const Engine& engine);
    void drawSkinned(Frame& f, const CameraItem& ci, const CameraLook& l, bool shadowed, bool faded);

    // Meshes and the world overlays (render_meshes.cpp).
    void beginDrawing(Frame& f);
    void drawWorld(Frame& f, const CameraItem& ci);
    void drawMeshes(Frame& f, const CameraItem& ci, const CameraLook& l);
    void setCameraUniforms(const MeshProgram& m, const CameraItem& ci, const Atmosphere& a);
    void addLines(const CameraItem& ci, const CameraLook& l);
    std::vector<Vec3> linePoints;  // one line's points while addLines makes its ribbon
    void addTexts(const CameraItem& ci, const CameraLook& l);

    // The maps' static models (render_world_models.cpp): the model that dresses
    // the scene, its meshes and textures in GL once the scene is met, drawn
    // instanced by mesh in place of the scene's own ground, well and houses.
    struct WorldModels {
        struct Primitive {
            GlVertexArray vao;
            GlBuffer vbo, ibo;
            GLsizei indexCount = 0;
            int vertexCount = 0;
            int material = 0;
        };
        enum Kind { kGround = 0, kSolid = 1, kMinor = 2 };  // a piece's (WorldPiece::ground, minor)
        struct Draw {
            size_t primitive;
            size_t first;    // into the instance matrices
            GLsizei count;
            int kind;
        };
        // Solids plain and shadowed, then the ground plain and shadowed (one map, no normal map, no highlight).
        MeshProgram programs[4];
        GLint uTint[4] = {-1, -1, -1, -1};
        // Every map model under content/art: the scenes each dresses, and the file read once one is met.
        std::vector<WorldModel> files;
        std::vector<std::string> paths;
        std::vector<int8_t> loaded;     // 0: not yet, 1: read, -1: failed its checks
        bool read = false;
        int active = -1;                // the file dressing the scene, -1: none
        int variant = -1;               // its part for the scene
        struct {
            const Scene* scene = nullptr;
            std::string name;
        } met;
        std::vector<const SceneObject*> replaced;  // scene objects whose meshes the model draws
        std::vector<Primitive> primitives;
        std::vector<size_t> meshFirst;              // each mesh's first primitive
        std::vector<GlTexture> textures;            // one per image of the active file
        GlTexture white, flatNormal;                // for a material without a map
        GlBuffer instances;
        std::vector<float> matrices;
        std::vector<float> spheres;                 // per instance: centre and radius
        std::vector<uint8_t> hidden;                // per instance, this frame: stands between the eye and the hero
        std::vector<Draw> draws;                    // sorted by material
        std::vector<HouseState> states;             // each house's, this frame
        std::vector<int> housesMet;                 // per house: the character standing there, -1 none
        uint64_t signature = 0;                     // of the states the instances were built for
        bool built = false;
        int pieces = 0;
    } world;
    bool initWorldModels(std::string* error);
    // Before the walk: the model for this frame's scene (uploaded when the
    // scene is new) and the objects it stands in for. After it: the houses'
    // states from the characters the walk met, and the instances to draw.
    void meetWorldModels(Frame& f, bool on);
    void prepareWorldModels(Frame& f);
    // True while a model stands in for this object's meshes, or for those of
    // the house character `character` (its emissive effects stay).
    bool worldReplaces(const SceneObject* o) const {
        return world.active >= 0 && std::find(world.replaced.begin(), world.replaced.end(), o) != world.replaced.end();
    }
    bool worldHouseAt(Vec3 feet) const;
    void drawWorldModels(Frame& f, const CameraItem& ci, const Atmosphere& a, bool shadowed);
    void drawWorldModelCasters();

    // Effects (render_effects.cpp).
    EffectsGl effectsGl;
    void drawEffects(Frame& f, const CameraItem& ci);

    // Screen space (render_screen.cpp).
    void beginScreen(Frame& f);
    // Makes (or resizes) and binds the lower-resolution target; false when the GL refuses it.
    bool bindLowResolution(const Frame& f);
    void endFrame(Frame& f, bool measureGpu);

    // Widgets (render_widgets.cpp).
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

    // Overlays (render_overlays.cpp).
    void drawFeedback(Frame& f);
    void drawCharacterOverlays(Frame& f);
    std::vector<Nameplate> plates;  // this frame's character plates, the drawn ones first
    // Where the aim meets the world on screen, else the middle of the window.
    Vec2 aimOnScreen(const Frame& f) const;
    void drawClientOverlays(Frame& f);
    void drawTouchControls(const TouchControls& tc, float s);
    void drawPause(const InputMapper& input, const Frame& f);
    void drawAdvertCard(const HouseAds& card, const Frame& f);
    void drawTurnScreen(const Frame& f);
    void drawNotices(const Frame& f);
};

}  // namespace dw::client
