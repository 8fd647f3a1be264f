#pragma once
// Draws the running scene with OpenGL 3.3 core (shaders also build as OpenGL
// ES 3.0): every camera by depth into its viewport, procedural meshes
// instanced by shape, line renderers as camera-facing ribbons, 3D texts, blob
// shadows and health bars over characters, then the screen-space widgets and
// the client's own overlays. A frame is a fixed order of named passes, listed
// in render() (renderer.cpp), each pass in a file of its own (render_*.cpp).
// Characters are read only through their presentation view
// (engine/core/character_view.h). Needs a current GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/font.h"
#include "client/nameplates.h"
#include "client/gfx_math.h"
#include "client/quality.h"
#include "engine/core/engine.h"

namespace dw::client {

class InputMapper;
class UiPointer;
class HouseAds;

struct FrameStats {
    double traversalMs = 0;  // walking the scene into draw lists
    double submitMs = 0;     // GL calls issued (buffers, state, draws)
    double gpuMs = 0;        // waiting for the GL to finish (when measured)
    int drawCalls = 0;
    int instances = 0;
    long long vertices = 0;  // mesh vertices drawn (instances × their mesh's vertices)
    int cameras = 0;
    int widgets = 0;
    int portraits = 0;       // hero portraits drawn from their figures
    int skinnedFigures = 0;  // figures drawn skinned (Renderer::skinnedFigures)
    int effectQuads = 0;     // particles, decals and shimmer drawn (every camera)
    int worldPieces = 0;     // pieces of the map's model drawn (Renderer::worldModels)
    int houses[3] = {};      // its houses drawn intact, damaged and wrecked
};

struct OverlayState {
    const InputMapper* input = nullptr;
    const UiPointer* ui = nullptr;
    std::string corner;  // the frame statistics line (client/screen_parts.h), empty = none
    const HouseAds* card = nullptr;  // the advert card, drawn over everything while it is shown
    bool turnPhone = false;  // a portrait window: only the request to turn the phone
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders (`es` for the OpenGL ES 3.0 dialect) and loads the font.
    bool init(std::string* error, bool es = false);
    // The folder init keeps linked programs in between runs, where the driver
    // gives them out (empty: none); and how many of init's programs came from it.
    std::string programCache;
    int programsFromCache() const { return fromCache_; }
    // The context went away: every GL name held is forgotten, none deleted (a
    // new context may already have handed the same numbers out). Drawing again
    // needs a new renderer.
    void abandonContext();
    void render(Engine& engine, int width, int height, const OverlayState& overlay = {});
    const FrameStats& stats() const { return stats_; }
    // The character plates of the frame just drawn (client/nameplates.h), those
    // drawn first; the others have alpha 0.
    const std::vector<Nameplate>& nameplates() const;
    // Waits for the GL at the end of each frame to time it (benchmarks).
    bool measureGpu = false;
    // The player's settings: the match view's field of view against the scene's
    // own (1 = as the scene says), and the 3D view's share of the window's pixels.
    float fieldOfViewScale = 1.0f;
    float resolutionScale = 1.0f;
    // Characters drawn as the skinned figures of content/art/ (off: the
    // articulated look). DUSKWARD_FIGURES=articulated in the environment turns it off.
    bool skinnedFigures = true;
    // The skinned figures' meshes: 0 the far copies only (a third of the
    // triangles), 1 near or far by their size on screen. For quality tiers.
    int figureDetail = 1;
    // Skinned on the CPU and drawn in one batch a pass: set by init() on a
    // software GL (whose vertex stage is the dearest part of the frame).
    bool skinFiguresOnCpu = false;
    // The map drawn from its model under content/art/ (yard.glb, village.glb)
    // where one dresses the scene, in place of the scene's own ground, well and
    // houses (off: the scene's procedural meshes; DUSKWARD_WORLD=boxes in the
    // environment turns it off). Set by the quality tier.
    bool worldModels = true;

    // The quality tier: the device's (from the GL's renderer string, at init),
    // unless the player's choice or DUSKWARD_QUALITY (which wins) says otherwise.
    // Set before init, or later (the lit programs are built again).
    void setQuality(QualityChoice choice);
    QualityTier qualityTier() const;
    QualityTier detectedQuality() const { return detectedTier_; }

    // The frame just drawn, top row first, RGB.
    bool readPixels(int width, int height, std::vector<uint8_t>& rgb) const;
    const Font& font() const { return font_; }

    // Compiles a shader pair; the dialect header and then `defines` are prepended. For tests.
    static bool compileProgram(const char* vs, const char* fs, bool es, unsigned& program, std::string* error,
                               const char* defines = "");
    static const char* meshVertexShader();
    static const char* meshFragmentShader();
    // The mesh program is built once per kind of surface, from these lines.
    static int meshProgramCount();
    static const char* meshProgramDefines(int i);
    static const char* skyFarGroundDefines();
    static const char* flatVertexShader();
    static const char* flatFragmentShader();
    static const char* skyVertexShader();
    static const char* skyFragmentShader();
    static const char* copyVertexShader();
    static const char* copyFragmentShader();
    static const char* pictureFragmentShader();  // with the flat vertex shader
    static const char* skinnedVertexShader();    // with the mesh fragment shader

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Font font_;
    FrameStats stats_;
    int fromCache_ = 0;
    QualityChoice qualityChoice_ = QualityChoice::Auto, qualityOverride_ = QualityChoice::Auto;
    QualityTier detectedTier_ = QualityTier::High;
    bool compileLit(std::string* error);
    // The tier's flags onto the members above; DUSKWARD_FIGURES still has the last word.
    void applyQualityFlags();
};

// An offscreen colour + depth target: screenshots, tests and benchmarks draw
// here so that no window system decides which pixels exist.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    // `samples` > 1: multisampled; resolve() before reading the pixels.
    bool create(int width, int height, std::string* error, int samples = 1);
    void bind() const;
    void resolve() const;
    static void bindWindow();
    int width() const { return width_; }
    int height() const { return height_; }
private:
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
    int width_ = 0, height_ = 0, samples_ = 1;
};

// PNG of an RGB image (top row first); false with a message on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string* error);

}  // namespace dw::client
