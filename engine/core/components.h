#pragma once
// Engine components that hold what the client presents: cameras, meshes, lines,
// sounds and animation clips. Headless they keep their state for scripts and tests.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/physics.h"

namespace dw {

class Camera : public Component {
    DW_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;   // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Rect viewport = {0, 0, 1, 1};  // the part of the screen drawn into, in fractions of the screen
    int depth = 0;               // higher draws later (on top)
    bool orthographic = false;
    float orthographicSize = 5.0f;
    Color background = {0.45f, 0.6f, 0.8f, 1.0f};
    // A widget's object (a minimap's frame) whose rectangle, inside its border,
    // the camera draws into while it is shown, in place of `viewport`: the
    // picture then sits in its frame at any window size.
    ObjRef viewportFrame;
    static void describe(ScriptInfo<Camera>& s);

    // The first active, enabled camera tagged "MainCamera" in the running scene.
    static Camera* main(const Scene& scene);
    // A ray from the camera through a screen point (pixels, origin bottom-left).
    Ray screenPointToRay(Vec2 screen, int screenWidth, int screenHeight) const;
};

// What a procedural mesh looks like.
enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane, Cone, Roof, Rock };
constexpr std::array<std::string_view, 8> enumNames(MeshShape) {
    return {"box", "sphere", "capsule", "cylinder", "plane", "cone", "roof", "rock"};
}

class MeshRenderer : public Component {
    DW_COMPONENT(MeshRenderer)
public:
    MeshShape shape = MeshShape::Box;
    Vec3 size = Vec3::one();
    Color color;
    bool emissive = false;
    // What it is of a character's body ("body", "legs", "arm", "belt", "head",
    // "gear": client/figure.h); empty: not part of the figure (effects, bars).
    std::string part;
    // What it is made of where shots land and feet fall ("grass", "dirt",
    // "wood", "stone", "flesh": client/surfaces.h); empty: nothing said.
    std::string surface;
    static void describe(ScriptInfo<MeshRenderer>& s);
};

class LineRenderer : public Component {
    DW_COMPONENT(LineRenderer)
public:
    std::vector<Vec3> points;
    bool useWorldSpace = true;
    bool loop = false;
    float width = 0.2f;
    Color color;
    static void describe(ScriptInfo<LineRenderer>& s);
    int positionCount() const { return static_cast<int>(points.size()); }
    void setPositionCount(int n) { points.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void setPosition(int i, Vec3 p) { if (i >= 0 && i < positionCount()) points[static_cast<size_t>(i)] = p; }
};

class AudioSource : public Component {
    DW_COMPONENT(AudioSource)
public:
    std::string clip;
    // What its clips are ("shot", "music", "click", …: client/sound_bank.h),
    // its one-shots included; the client never reads it from a clip's name.
    std::string kind;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool music = false;          // counted against the music volume
    static void describe(ScriptInfo<AudioSource>& s);
    void awake() override;
    void play();
    void playOneShot(const std::string& otherClip, float volumeScale = 1.0f);
    int playCount = 0;           // plays started, for tests and the client
    std::string lastPlayed;
};

class Animation : public Component {
    DW_COMPONENT(Animation)
public:
    std::vector<std::string> clips;
    std::string current;
    static void describe(ScriptInfo<Animation>& s);
    void play(const std::string& clipName);
    int playCount = 0;
};

} // namespace dw
