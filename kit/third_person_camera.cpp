#include "kit/third_person_camera.h"

#include "engine/core/components.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/services/services.h"
#include "kit/character.h"

namespace dw::kit {

void ThirdPersonCamera::describe(ScriptInfo<ThirdPersonCamera>& s) {
    DW_FIELDS(s, target, targetTag, distance, height, lookHeight, zoomAmount, zooming, zoomKey);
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
    Vec3 eye = tp - f * distance + Vec3{0, height, 0};
    object()->setPosition(eye);
    object()->setRotation(Quat::lookRotation((tp + Vec3{0, lookHeight, 0}) - eye));
}

}  // namespace dw::kit
