#pragma once
// A health bar. After all per-frame steps it refreshes `value` (health ÷
// maximum, 0..1), the fill, the slider and the name; until then `value` is
// what it computed in the previous frame (games' hooks read it before calling
// HealthBar::lateUpdate()).
#include "engine/core/component.h"
#include "kit/link.h"

namespace dw {
class Image;
class Slider;
class Text;
class Text3D;
}

namespace dw::kit {

class Health;
class NameLabel;

class HealthBar : public Component {
    DW_COMPONENT(HealthBar)
public:
    Ref<Health> health;       // empty: the Health of this object or a parent
    Ref<Image> fill;
    Ref<Slider> slider;
    Ref<Text> nameText;
    Ref<Text3D> nameText3D;
    float value = 1.0f;
    static void describe(ScriptInfo<HealthBar>& s);

    void awake() override;
    void lateUpdate() override;
    void refresh();

private:
    Health* source() const;
    Link<Health> found_;
    Link<NameLabel> label_;
};

}  // namespace dw::kit
