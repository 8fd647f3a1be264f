#include "engine/core/components.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace dw {

void Camera::describe(ScriptInfo<Camera>& s) {
    DW_FIELDS(s, fieldOfView, nearClip, farClip, viewport, depth, orthographic, orthographicSize, background);
    DW_FIELDS(s, viewportFrame);
}
DW_REGISTER(Camera);

Camera* Camera::main(const Scene& scene) {
    for (auto& o : scene.objects())
        if (o->tag == "MainCamera" && o->activeInHierarchy())
            if (auto* c = o->getComponent<Camera>(); c && c->enabled) return c;
    return nullptr;
}

Ray Camera::screenPointToRay(Vec2 screen, int w, int h) const {
    float vw = std::max(1.0f, viewport.w * static_cast<float>(w));
    float vh = std::max(1.0f, viewport.h * static_cast<float>(h));
    float vx = viewport.x * static_cast<float>(w), vy = viewport.y * static_cast<float>(h);
    float nx = 2.0f * (screen.x - vx) / vw - 1.0f;
    float ny = 2.0f * (screen.y - vy) / vh - 1.0f;
    float aspect = vw / vh;
    if (orthographic) {
        Vec3 origin = object()->transformPoint(Vec3{}) + object()->right() * (nx * orthographicSize * aspect) +
                      object()->up() * (ny * orthographicSize);
        return {origin, object()->forward()};
    }
    float t = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    Vec3 local{nx * t * aspect, ny * t, 1.0f};
    return {object()->position(), (object()->rotation() * local).normalized()};
}

void MeshRenderer::describe(ScriptInfo<MeshRenderer>& s) {
    DW_FIELDS(s, shape, size, color, emissive, part, surface);
}
DW_REGISTER(MeshRenderer);

void LineRenderer::describe(ScriptInfo<LineRenderer>& s) {
    DW_FIELDS(s, points, useWorldSpace, loop, width, color);
}
DW_REGISTER(LineRenderer);

void AudioSource::describe(ScriptInfo<AudioSource>& s) {
    DW_FIELDS(s, clip, kind, volume, loop, playOnAwake, music);
    s.method("Play", &AudioSource::play);  // the name scene files bind to
}
DW_REGISTER(AudioSource);

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::play() {
    ++playCount;
    lastPlayed = clip;
    engine().playSound({clip, object()->path(), volume, loop, kind});
}

void AudioSource::playOneShot(const std::string& otherClip, float volumeScale) {
    ++playCount;
    lastPlayed = otherClip;
    engine().playSound({otherClip, object()->path(), volume * volumeScale, false, kind});
}

void Animation::describe(ScriptInfo<Animation>& s) {
    DW_FIELDS(s, clips, current);
}
DW_REGISTER(Animation);

void Animation::play(const std::string& clipName) {
    current = clipName;
    ++playCount;
}

} // namespace dw
