#include "client/ui_layout.h"

#include <algorithm>
#include <cmath>


namespace dw::client {

float uiScale(int width, int height) {
    float sx = static_cast<float>(width) / kReferenceWidth, sy = static_cast<float>(height) / kReferenceHeight;
    if (sx <= 0 || sy <= 0) return 1.0f;
    return std::min(sx, sy);
}

Rect widgetRect(const Widget& w, const Rect& parent, float scale) {
    Rect r;
    r.w = std::fabs(w.size.x) * scale;
    r.h = std::fabs(w.size.y) * scale;
    float ax = parent.x + w.anchor.x * parent.w + w.offset.x * scale;
    float ay = parent.y + w.anchor.y * parent.h + w.offset.y * scale;
    r.x = ax - w.pivot.x * r.w;
    r.y = ay - w.pivot.y * r.h;
    return r;
}

namespace {

bool sameLayout(const Widget& a, const Widget& b) {
    return a.anchor == b.anchor && a.pivot == b.pivot && a.offset == b.offset && a.size == b.size;
}

void layoutTree(SceneObject* o, const Widget* parentWidget, const Rect& parent, float scale, std::vector<UiItem>& out) {
    if (!o->activeSelf()) return;
    Rect mine = parent;
    const Widget* mineWidget = parentWidget;
    bool first = true;
    for (auto& c : o->components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w) continue;
        // A child laid out exactly like its parent widget (a button's label
        // written with the button's own numbers) means the parent's rectangle.
        Rect r = parentWidget && sameLayout(*w, *parentWidget) ? parent : widgetRect(*w, parent, scale);
        if (first) { mine = r; mineWidget = w; first = false; }
        if (w->enabled) out.push_back({w, o, r});
    }
    for (SceneObject* ch : o->children()) layoutTree(ch, mineWidget, mine, scale, out);
}

// An image at least half opaque stops presses to what it is drawn over (a
// backdrop, or a screen's panel laid over the menu): not to its own ancestors,
// which it belongs to (a button's picture).
bool blocks(const UiItem& it) {
    const Widget* w = it.widget;
    return (dynamic_cast<const Image*>(w) || dynamic_cast<const RawImage*>(w)) && w->color.a >= 0.5f;
}

bool isAncestor(const SceneObject* a, const SceneObject* o) {
    for (; o; o = o->parent())
        if (o == a) return true;
    return false;
}

template <class T> T* topmostAt(const std::vector<UiItem>& items, Vec2 p) {
    const SceneObject* blocker = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->rect.contains(p)) continue;
        if (auto* t = dynamic_cast<T*>(it->widget)) {
            if constexpr (std::is_same_v<T, Button>)
                if (!t->interactable) continue;
            if (blocker && !isAncestor(it->object, blocker)) return nullptr;
            return t;
        }
        if (!blocker && blocks(*it)) blocker = it->object;
    }
    return nullptr;
}

}  // namespace

std::vector<UiItem> layoutUi(const Scene& scene, int width, int height) {
    std::vector<UiItem> out;
    layoutUi(scene, width, height, out);
    return out;
}

void layoutUi(const Scene& scene, int width, int height, std::vector<UiItem>& out) {
    out.clear();
    Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    float scale = uiScale(width, height);
    for (SceneObject* root : scene.roots())
        if (!root->isTemplate()) layoutTree(root, nullptr, screen, scale, out);
}

Button* buttonAt(const std::vector<UiItem>& items, Vec2 p) { return topmostAt<Button>(items, p); }
InputField* fieldAt(const std::vector<UiItem>& items, Vec2 p) { return topmostAt<InputField>(items, p); }
Slider* sliderAt(const std::vector<UiItem>& items, Vec2 p) { return topmostAt<Slider>(items, p); }

bool UiPointer::dragSlider(const Scene& scene, int width, int height, Vec2 p) {
    SceneObject* o = slider_.get();
    if (!o || !o->activeInHierarchy()) return false;
    auto* sl = o->getComponent<Slider>();
    if (!sl) return false;
    for (const UiItem& it : layoutUi(scene, width, height))
        if (it.widget == sl && it.rect.w > 0) {
            float f = std::clamp((p.x - it.rect.x) / it.rect.w, 0.0f, 1.0f);
            sl->setValue(sl->minValue + f * (sl->maxValue - sl->minValue));
            return true;
        }
    return false;
}

bool UiPointer::down(const Scene& scene, int width, int height, Vec2 p) {
    auto items = layoutUi(scene, width, height);
    Button* b = buttonAt(items, p);
    InputField* f = fieldAt(items, p);
    Slider* sl = b ? nullptr : sliderAt(items, p);
    pressed_ = b ? ObjRef(b->object()) : ObjRef{};
    // A press elsewhere takes the focus away from the text field.
    focused_ = f ? ObjRef(f->object()) : ObjRef{};
    slider_ = sl ? ObjRef(sl->object()) : ObjRef{};
    if (sl) dragSlider(scene, width, height, p);
    return b || f || sl;
}

void UiPointer::move(const Scene& scene, int width, int height, Vec2 p) {
    if (slider_) dragSlider(scene, width, height, p);
    auto items = layoutUi(scene, width, height);
    Button* b = buttonAt(items, p);
    hovered_ = b ? ObjRef(b->object()) : ObjRef{};
}

bool UiPointer::up(const Scene& scene, int width, int height, Vec2 p) {
    if (slider_) dragSlider(scene, width, height, p);
    slider_ = {};
    SceneObject* was = pressed_.get();
    pressed_ = {};
    if (!was) return false;
    auto items = layoutUi(scene, width, height);
    Button* b = buttonAt(items, p);
    if (!b || b->object() != was) return false;
    ++clicks_;
    return b->click();
}

InputField* UiPointer::focused() const {
    SceneObject* o = focused_.get();
    if (!o || !o->activeInHierarchy()) return nullptr;
    auto* f = o->getComponent<InputField>();
    return f && f->enabled ? f : nullptr;
}

void UiPointer::autofocus(const Scene& scene, int width, int height) {
    // Whether the scene has text fields at all, asked once per scene: the
    // matches have none, and thousands of objects.
    if (&scene != fieldsScene_ || scene.name() != fieldsSceneName_) {
        fieldsScene_ = &scene;
        fieldsSceneName_ = scene.name();
        sceneHasFields_ = !scene.findComponentsOf<InputField>(true).empty();
    }
    if (!sceneHasFields_ || focused()) return;
    for (const UiItem& it : layoutUi(scene, width, height))
        if (dynamic_cast<InputField*>(it.widget)) {
            if (autofocused_.get() != it.object) {
                autofocused_ = ObjRef(it.object);
                focused_ = autofocused_;
            }
            return;
        }
}

bool UiPointer::submit() {
    InputField* f = focused();
    if (!f) return false;
    focused_ = {};
    return f->submit();
}

bool UiPointer::typeText(const std::string& utf8) {
    InputField* f = focused();
    if (!f) return false;
    f->type(utf8);
    return true;
}

bool UiPointer::backspace() {
    InputField* f = focused();
    if (!f) return false;
    f->backspace();
    return true;
}

}  // namespace dw::client
