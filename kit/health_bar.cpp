#include "kit/health_bar.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/ui.h"
#include "kit/health.h"
#include "kit/name_label.h"

namespace dw::kit {

void HealthBar::describe(ScriptInfo<HealthBar>& s) {
    DW_FIELDS(s, health, fill, slider, nameText, nameText3D, value);
}
DW_REGISTER(HealthBar);

void HealthBar::awake() {
    found_ = health ? health.get() : object()->getComponentInParent<Health>();
    if (found_) label_ = found_->object()->getComponent<NameLabel>();
    // The label on the health's own object comes first, then one here or on a parent.
    if (!label_) label_ = object()->getComponentInParent<NameLabel>();
}

Health* HealthBar::source() const {
    if (health.comp) return health.get();  // a wired bar follows its reference only
    return found_.get();
}

void HealthBar::lateUpdate() { refresh(); }

void HealthBar::refresh() {
    Health* h = source();
    if (!h) return;
    // Health may lie below zero after a hit: -5 of 100 gives 0.
    value = h->maxHealth > 0 ? std::clamp(h->health / h->maxHealth, 0.0f, 1.0f) : 0.0f;
    if (Image* im = fill.get()) im->fillAmount = value;
    if (Slider* sl = slider.get()) sl->setValue(value);
    if (label_) {
        const std::string& n = label_->displayName;
        if (Text* t = nameText.get(); t && t->text != n) t->text = n;
        if (Text3D* t = nameText3D.get(); t && t->text != n) t->text = n;
    }
}

}  // namespace dw::kit
