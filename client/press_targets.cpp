#include "client/press_targets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/components.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"

namespace dw::client {

namespace {

Rect circleBox(Vec2 c, float r) { return {c.x - r, c.y - r, 2 * r, 2 * r}; }

bool inCircle(Vec2 p, Vec2 c, float r) {
    const float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= r * r;
}

bool onTouchControl(const TouchControls& tc, Vec2 p) {
    if (tc.onStick(p) || inCircle(p, tc.fireCentre, tc.fireRadius) || inCircle(p, tc.pauseCentre, tc.pauseRadius))
        return true;
    for (const Vec2& c : tc.weaponCentre)
        if (inCircle(p, c, tc.weaponRadius)) return true;
    return false;
}

bool belongsTo(const SceneObject* o, const SceneObject* owner) {
    for (; o; o = o->parent())
        if (o == owner) return true;
    return false;
}

// What a press at p reaches first among the widgets: the target's own widget, or not.
bool widgetTakes(const std::vector<UiItem>& items, const UiItem& it, Vec2 p) {
    if (dynamic_cast<const Button*>(it.widget)) return buttonAt(items, p) == it.widget;
    if (dynamic_cast<const InputField*>(it.widget)) return !buttonAt(items, p) && fieldAt(items, p) == it.widget;
    return !buttonAt(items, p) && sliderAt(items, p) == it.widget;
}

}  // namespace

Rect projectBox(const Camera& camera, Vec3 lo, Vec3 hi, int width, int height) {
    const SceneObject* o = camera.object();
    const Quat inv = o->rotation().inverse();
    const Vec3 eye = o->position();
    const float vw = std::max(1.0f, camera.viewport.w * static_cast<float>(width));
    const float vh = std::max(1.0f, camera.viewport.h * static_cast<float>(height));
    const float vx = camera.viewport.x * static_cast<float>(width), vy = camera.viewport.y * static_cast<float>(height);
    const float t = std::tan(camera.fieldOfView * 0.5f * kDeg2Rad), aspect = vw / vh;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const Vec3 l = inv * (p - eye);
        float nx, ny;
        if (camera.orthographic) {
            nx = l.x / (camera.orthographicSize * aspect);
            ny = l.y / camera.orthographicSize;
        } else {
            if (l.z <= 1e-4f) return {};
            nx = l.x / (l.z * t * aspect);
            ny = l.y / (l.z * t);
        }
        const float sx = vx + (nx + 1) * 0.5f * vw, sy = vy + (ny + 1) * 0.5f * vh;
        x0 = std::min(x0, sx); x1 = std::max(x1, sx);
        y0 = std::min(y0, sy); y1 = std::max(y1, sy);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<PressTarget> pressTargets(const Scene& scene, int width, int height, const DisplayShape& shape,
                                      const TouchControls* touch,
                                      const std::vector<const SceneObject*>& objects3d) {
    std::vector<PressTarget> out;
    const auto items = layoutUi(scene, width, height, shape);
    for (const UiItem& it : items) {
        if (!takesPresses(*it.widget) || it.press.w <= 0 || it.press.h <= 0) continue;
        const Vec2 c = it.rect.centre();
        const bool hidden = !widgetTakes(items, it, c) || (touch && onTouchControl(*touch, c));
        out.push_back({it.object->path(), "widget", it.press, hidden});
    }
    if (touch) {
        out.push_back({"touch/stick", "touch", circleBox(touch->stickCentre, touch->stickRadius), false});
        out.push_back({"touch/fire", "touch", circleBox(touch->fireCentre, touch->fireRadius), false});
        static const char* weapons[3] = {"touch/melee", "touch/pistol", "touch/large"};
        for (int i = 0; i < 3; ++i)
            out.push_back({weapons[i], "touch", circleBox(touch->weaponCentre[i], touch->weaponRadius), false});
        out.push_back({"touch/pause", "touch", circleBox(touch->pauseCentre, touch->pauseRadius), false});
    }
    if (!objects3d.empty()) {
        const Camera* cam = Camera::main(scene);
        Physics physics;
        for (const SceneObject* o : objects3d) {
            const auto* col = o->getComponent<Collider>();
            if (!cam || !col || !o->activeInHierarchy()) continue;
            Vec3 lo, hi;
            col->bounds(lo, hi);
            const Rect r = projectBox(*cam, lo, hi, width, height);
            if (r.w <= 0 || r.h <= 0) continue;
            const Vec2 c = r.centre();
            const Ray ray = cam->screenPointToRay(c, width, height);
            const auto hit = physics.raycast(scene, ray, cam->farClip);
            const bool hidden = !hit || !belongsTo(hit->collider->object(), o) || buttonAt(items, c) ||
                                fieldAt(items, c) || (touch && onTouchControl(*touch, c));
            out.push_back({o->path(), "3d", r, hidden});
        }
    }
    return out;
}

}  // namespace dw::client
