#include "engine/components.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/scene.h"

namespace dw {

void Camera::describe(ScriptInfo<Camera>& s) {
    s.field("fieldOfView", &Camera::fieldOfView);
    s.field("nearClip", &Camera::nearClip);
    s.field("farClip", &Camera::farClip);
    s.field("viewport", &Camera::viewport);
    s.field("viewportHeight", &Camera::viewportHeight);
    s.field("depth", &Camera::depth);
    s.field("orthographic", &Camera::orthographic);
    s.field("orthographicSize", &Camera::orthographicSize);
    s.field("background", &Camera::background);
    s.field("viewportFrame", &Camera::viewportFrame);
}
DW_REGISTER(Camera);

Camera* Camera::main(const Scene& scene) {
    for (auto& o : scene.objects())
        if (o->tag == "MainCamera" && o->activeInHierarchy())
            if (auto* c = o->getComponent<Camera>(); c && c->enabled) return c;
    return nullptr;
}

Ray Camera::screenPointToRay(Vec2 screen, int w, int h) const {
    float vw = std::max(1.0f, viewport.z * static_cast<float>(w));
    float vh = std::max(1.0f, viewportHeight * static_cast<float>(h));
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
    s.field("shape", &MeshRenderer::shape);
    s.field("size", &MeshRenderer::size);
    s.field("color", &MeshRenderer::color);
    s.field("emissive", &MeshRenderer::emissive);
}
DW_REGISTER(MeshRenderer);

void LineRenderer::describe(ScriptInfo<LineRenderer>& s) {
    s.field("points", &LineRenderer::points);
    s.field("useWorldSpace", &LineRenderer::useWorldSpace);
    s.field("loop", &LineRenderer::loop);
    s.field("width", &LineRenderer::width);
    s.field("color", &LineRenderer::color);
}
DW_REGISTER(LineRenderer);

void AudioSource::describe(ScriptInfo<AudioSource>& s) {
    s.field("clip", &AudioSource::clip);
    s.field("volume", &AudioSource::volume);
    s.field("loop", &AudioSource::loop);
    s.field("playOnAwake", &AudioSource::playOnAwake);
    s.field("music", &AudioSource::music);
    s.method("Play", &AudioSource::play);
}
DW_REGISTER(AudioSource);

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::play() {
    ++playCount;
    lastPlayed = clip;
    engine().playSound({clip, object()->path(), volume, loop});
}

void AudioSource::playOneShot(const std::string& otherClip, float volumeScale) {
    ++playCount;
    lastPlayed = otherClip;
    // Does not loop even when the source does. The scale multiplies the source's volume, so 0.5 of
    // 0.8 plays at 0.4.
    engine().playSound({otherClip, object()->path(), volume * volumeScale, false});
}

void Animation::describe(ScriptInfo<Animation>& s) {
    s.field("clips", &Animation::clips);
    s.field("current", &Animation::current);
}
DW_REGISTER(Animation);

void Animation::play(const std::string& clipName) {
    current = clipName;
    ++playCount;
}

} // namespace dw
