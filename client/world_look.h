#pragma once
// The light and air of a scene: a sun, a sky with a horizon and ground below
// it, fog that hides the far edge of the map, and one directional shadow map
// around where the camera looks. The shadow map owns its GL objects; the rest
// is numbers the renderer's shaders take.
#include <string>

#include "client/gfx_math.h"

namespace dw::client {

struct Atmosphere {
    Vec3 sunDir;          // towards the sun
    Color sun, ambientSky, ambientGround;
    Color zenith, horizon, ground, fog;
    float fogDensity = 0;  // exp² fog per metre past fogStart
    float fogStart = 0;    // metres of clear air round the eye
};

// The look for a camera whose background (clear colour) is `background`; a dusk
// background gets a low warm sun, a blue one a midday sky. `reach` is how far
// the map goes from the camera (fog thickens so the edge is hidden by then).
Atmosphere atmosphereFor(Color background, float reach);

// The light's view-projection for a shadow map of `size` texels covering a
// disc of `radius` metres round `focus`; snapped to whole texels so shadows do
// not crawl as the camera moves.
Mat4 shadowMatrix(Vec3 sunDir, Vec3 focus, float radius, int size);

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // A depth texture of size × size and the depth-only program for instanced
    // meshes (attribute 0 position, 2..5 the instance's matrix columns).
    bool init(int size, bool es, std::string* error);
    bool ready() const { return fbo_ != 0; }
    // Forgets its GL names without deleting them (the context that made them is gone).
    void abandon() { fbo_ = depth_ = program_ = 0; }
    int size() const { return size_; }
    // Starts drawing casters with `lightViewProj`; the caller binds mesh arrays and draws.
    void begin(const Mat4& lightViewProj);
    // Back to the previous framebuffer and viewport.
    void end();
    unsigned texture() const { return depth_; }
    const Mat4& matrix() const { return matrix_; }

    static const char* depthVertexShader();
    static const char* depthFragmentShader();

private:
    unsigned fbo_ = 0, depth_ = 0, program_ = 0;
    int uLight_ = -1;
    int size_ = 0;
    int savedFbo_ = 0;
    int savedViewport_[4] = {};
    Mat4 matrix_;
};

}  // namespace dw::client
