#include "kit/third_person_camera.h"

#include <algorithm>

#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"
#include "engine/services/services.h"
#include "kit/character.h"

namespace dw::kit {

void ThirdPersonCamera::describe(ScriptInfo<ThirdPersonCamera>& s) {
    DW_FIELDS(s, target, targetTag, distance, height, lookHeight, zoomAmount, zooming, zoomKey, springArm, clearance,
              minDistance, easeOut);
}
DW_REGISTER(ThirdPersonCamera);

void ThirdPersonCamera::awake() {
    camera_ = object()->getComponent<Camera>();
    if (camera_) baseFieldOfView = camera_->fieldOfView;
}

void ThirdPersonCamera::lateUpdate() {
    Input& in = input();
    zoomedNow_ = zooming || in.getMouseButton(1) || (!zoomKey.empty() && in.getKey(zoomKey));
    if (camera_) camera_->fieldOfView = baseFieldOfView - (zoomedNow_ ? zoomAmount : 0.0f);
    SceneObject* t = target.get();
    if (!t) {
        t = followed_.get();
        if ((!t || !t->activeInHierarchy()) && engine().time() >= nextSearch_) {
            nextSearch_ = engine().time() + 1.0;
            t = scene().findWithTag(targetTag);
            followed_ = t;
        }
    }
    if (!t) return;
    // The followed character takes aim while the player zooms.
    if (aimer_.get() != t || !aimerBody_) {
        if (aimer_ && aimerBody_) aimerBody_->setAiming(false);
        aimer_ = t;
        aimerBody_ = t->getComponent<Character>();
    }
    if (aimerBody_) aimerBody_->setAiming(zoomedNow_);
    Vec3 tp = t->position();
    Vec3 f = t->forward();
    f.y = 0;
    f = f.lengthSquared() > 1e-8f ? f.normalized() : Vec3::forward();
    const Vec3 look = tp + Vec3{0, lookHeight, 0};
    Vec3 eye = tp - f * distance + Vec3{0, height, 0};
    if (springArm) {
        const Vec3 arm = eye - look;
        const float wanted = arm.length();
        if (wanted > 1e-4f) eye = look + arm * (placeArm(*t, look, arm / wanted, wanted) / wanted);
    }
    object()->setPosition(eye);
    object()->setRotation(Quat::lookRotation(look - eye));
}

float ThirdPersonCamera::placeArm(const SceneObject& t, Vec3 pivot, Vec3 dir, float wanted) {
    float reach = wanted;
    if (auto hit = engine().physics().raycast(scene(), {pivot, dir}, wanted + clearance, false, &t))
        reach = std::min(wanted, hit->distance - clearance);
    reach = std::clamp(reach, std::min(minDistance, wanted), wanted);
    // In at once, out gently: a wall never shows, the way back does not jump.
    if (arm_ < 0 || reach < arm_) arm_ = reach;
    else arm_ += (reach - arm_) * std::min(1.0f, easeOut * std::max(0.0f, deltaTime()));
    return arm_;
}

}  // namespace dw::kit
