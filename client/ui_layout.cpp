#include "client/ui_layout.h"

#include <algorithm>
#include <cmath>


namespace dw::client {

float uiScale(int width, int height) {
    float sx = static_cast<float>(width) / kReferenceWidth, sy = static_cast<float>(height) / kReferenceHeight;
    // A window with no width or height gives 1, so nothing is scaled to zero or mirrored.
    if (sx <= 0 || sy <= 0) return 1.0f;
    return std::min(sx, sy);
}

// The anchor picks a point in the parent, and the pivot says which point of the widget lands
// there. At scale 1 in a 1280×720 parent at the origin, anchor (1, 0), offset (−20, 20), pivot (1,
// 0) and size 200×50 give ax = 1260, so x = 1060 and y = 20. A negative size counts by its
// magnitude.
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
    const size_t mark = out.size();
    for (auto& c : o->components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w) {
            // A notice waiting for its turn is not on screen yet.
            if (auto* n = dynamic_cast<ScreenNotice*>(c.get()); n && n->waiting) {
                out.resize(mark);
                return;
            }
            continue;
        }
        // A child laid out exactly like its parent widget (a button's label
        // written with the button's own numbers) means the parent's rectangle.
        Rect r = parentWidget && sameLayout(*w, *parentWidget) ? parent : widgetRect(*w, parent, scale);
        if (first) { mine = r; mineWidget = w; first = false; }
        if (w->enabled) out.push_back({w, o, r, r});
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

// An object counts as its own ancestor, so an image on the button's own object does not block that
// button.
bool isAncestor(const SceneObject* a, const SceneObject* o) {
    for (; o; o = o->parent())
        if (o == a) return true;
    return false;
}

template <class T> T* topmostAt(const std::vector<UiItem>& items, Vec2 p) {
    const SceneObject* blocker = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->press.contains(p)) continue;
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

float gapBetween(float aLo, float aHi, float bLo, float bHi) { return std::max(bLo - aHi, aLo - bHi); }

// Grows each press target's rectangle to a thumb's size, centred on what is
// drawn; where two would come closer than the gap, each stops short of the
// middle of the space between their drawn rectangles, and a press rectangle
// never leaves the screen.
void growPressRects(std::vector<UiItem>& items, float pixelsPerMm, const Rect& screen) {
    if (pixelsPerMm <= 0) return;
    const float want = kMinTargetMm * pixelsPerMm, gap = kTargetGapMm * pixelsPerMm;
    // Scratch kept from layout to layout: the renderer lays out every frame.
    thread_local std::vector<UiItem*> t;
    t.clear();
    for (UiItem& it : items)
        if (takesPresses(*it.widget) && it.rect.w > 0 && it.rect.h > 0) t.push_back(&it);
    struct Limits { float x0, x1, y0, y1; };
    thread_local std::vector<Limits> lim;
    lim.clear();
    lim.reserve(t.size());
    for (UiItem* it : t) {
        const Rect& r = it->rect;
        const float gx = std::max(0.0f, want - r.w) * 0.5f, gy = std::max(0.0f, want - r.h) * 0.5f;
        Limits l{r.x - gx, r.x + r.w + gx, r.y - gy, r.y + r.h + gy};
        // At the screen's edge the growth goes inwards (a button of the top bar).
        auto inside = [](float& lo, float& hi, float drawnLo, float drawnHi, float edgeLo, float edgeHi) {
            if (hi > edgeHi) { const float d = std::min(hi - edgeHi, hi - drawnHi); hi -= d; lo -= d; }
            if (lo < edgeLo) { const float d = std::min(edgeLo - lo, drawnLo - lo); lo += d; hi += d; }
        };
        inside(l.x0, l.x1, r.x, r.x + r.w, screen.x, screen.x + screen.w);
        inside(l.y0, l.y1, r.y, r.y + r.h, screen.y, screen.y + screen.h);
        lim.push_back(l);
    }
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = i + 1; j < t.size(); ++j) {
            const Rect &a = t[i]->rect, &b = t[j]->rect;
            const float sx = gapBetween(a.x, a.x + a.w, b.x, b.x + b.w);
            const float sy = gapBetween(a.y, a.y + a.h, b.y, b.y + b.h);
            if (sx < 0 && sy < 0) continue;  // drawn one on the other: the topmost takes it
            Limits &la = lim[i], &lb = lim[j];
            // Only the axis along which they are apart needs a boundary.
            const bool alongX = sx >= sy;
            // The room between them, less the gap, goes first to the one that
            // needs it (a thin bar beside a full-sized button), then halves.
            auto split = [&](float& loHi, float& hiLo, float aHi, float bLo) {
                if (hiLo - loHi >= gap) return;
                const float room = std::max(0.0f, bLo - aHi - gap);
                const float needA = std::max(0.0f, loHi - aHi), needB = std::max(0.0f, bLo - hiLo);
                const float giveA = std::min(needA, std::max(room * 0.5f, room - needB));
                loHi = aHi + giveA;
                hiLo = bLo - std::min(needB, room - giveA);
            };
            const bool overlapOther = alongX ? (la.y0 < lb.y1 && lb.y0 < la.y1) : (la.x0 < lb.x1 && lb.x0 < la.x1);
            if (!overlapOther) continue;
            if (alongX) {
                if (a.x < b.x) split(la.x1, lb.x0, a.x + a.w, b.x);
                else split(lb.x1, la.x0, b.x + b.w, a.x);
            } else {
                if (a.y < b.y) split(la.y1, lb.y0, a.y + a.h, b.y);
                else split(lb.y1, la.y0, b.y + b.h, a.y);
            }
        }
    for (size_t i = 0; i < t.size(); ++i) {
        const Limits& l = lim[i];
        const Rect& r = t[i]->rect;
        const float x0 = std::min(r.x, std::max(l.x0, screen.x)), x1 = std::max(r.x + r.w, std::min(l.x1, screen.x + screen.w));
        const float y0 = std::min(r.y, std::max(l.y0, screen.y)), y1 = std::max(r.y + r.h, std::min(l.y1, screen.y + screen.h));
        t[i]->press = {x0, y0, x1 - x0, y1 - y0};
    }
}

}  // namespace

DisplayShape& displayShape() {
    static DisplayShape shape;
    return shape;
}

Rect safeRect(int width, int height) { return safeRect(width, height, displayShape().safe); }

Rect safeRect(int width, int height, const SafeArea& s) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    auto inset = [](float v, float room) { return std::isfinite(v) ? std::clamp(v, 0.0f, room) : 0.0f; };
    // Insets that would leave less than half the window are a bad report: the
    // window is kept whole rather than drawn in a sliver.
    const float l = inset(s.left, W), r = inset(s.right, W), t = inset(s.top, H), b = inset(s.bottom, H);
    if (W - l - r < W * 0.5f || H - t - b < H * 0.5f) return {0, 0, W, H};
    return {l, b, W - l - r, H - t - b};
}

float layoutScale(int width, int height) { return layoutScale(width, height, displayShape().safe); }

float layoutScale(int width, int height, const SafeArea& safe) {
    const Rect r = safeRect(width, height, safe);
    // Up to this share of the reference height may be taken by an inset
    // without scaling down: the screens keep that much room between their
    // top and bottom rows.
    constexpr float kHeightGive = 0.9f;
    return std::min(uiScale(width, height), std::min(r.w / kReferenceWidth, r.h / (kReferenceHeight * kHeightGive)));
}

float textPixels(float fontSize, float scale, float pixelsPerMm) {
    return std::max(fontSize * scale, pixelsPerMm > 0 ? kMinTextMm * pixelsPerMm : 0.0f);
}

bool takesPresses(const Widget& w) {
    if (auto* b = dynamic_cast<const Button*>(&w)) return b->interactable;
    return dynamic_cast<const InputField*>(&w) || dynamic_cast<const Slider*>(&w);
}

std::vector<UiItem> layoutUi(const Scene& scene, int width, int height) {
    return layoutUi(scene, width, height, displayShape());
}

std::vector<UiItem> layoutUi(const Scene& scene, int width, int height, const DisplayShape& shape) {
    std::vector<UiItem> out;
    layoutUi(scene, width, height, shape, out);
    return out;
}

void layoutUi(const Scene& scene, int width, int height, std::vector<UiItem>& out) {
    layoutUi(scene, width, height, displayShape(), out);
}

void layoutUi(const Scene& scene, int width, int height, const DisplayShape& shape, std::vector<UiItem>& out) {
    out.clear();
    const Rect screen = safeRect(width, height, shape.safe);
    const float scale = layoutScale(width, height, shape.safe);
    for (SceneObject* root : scene.roots())
        if (!root->isTemplate()) layoutTree(root, nullptr, screen, scale, out);
    growPressRects(out, shape.pixelsPerMm, screen);
}

Button* buttonAt(const std::vector<UiItem>& items, Vec2 p) { return topmostAt<Button>(items, p); }
InputField* fieldAt(const std::vector<UiItem>& items, Vec2 p) { return topmostAt<InputField>(items, p); }
Slider* sliderAt(const std::vector<UiItem>& items, Vec2 p) { return topmostAt<Slider>(items, p); }

// Finds the slider's current rectangle and maps the pointer's x onto its range. With x = 100,
// width 200 and a range of 0 to 10, a pointer at 150 gives f = 0.25 and the value 2.5. Beyond
// either end the value stays at that end. A slider that is hidden or disabled is not moved.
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
    // A button under the point wins over a slider, while the text field is looked up independently
    // of both.
    Slider* sl = b ? nullptr : sliderAt(items, p);
    pressed_ = b ? ObjRef(b->object()) : ObjRef{};
    // A press elsewhere takes the focus away from the text field.
    focused_ = f ? ObjRef(f->object()) : ObjRef{};
    slider_ = sl ? ObjRef(sl->object()) : ObjRef{};
    // The value jumps to the pressed point at once, before any movement.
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
    // Cleared before the early returns, so a release elsewhere also ends the press.
    pressed_ = {};
    if (!was) return false;
    auto items = layoutUi(scene, width, height);
    Button* b = buttonAt(items, p);
    if (!b || b->object() != was) return false;
    // Counted before the handlers run, and whatever click() then returns.
    ++clicks_;
    return b->click();
}

bool UiPointer::navigate(const Scene& scene, int width, int height, Vec2 dir) {
    const auto items = layoutUi(scene, width, height);
    std::vector<const UiItem*> buttons;
    for (const UiItem& it : items)
        if (auto* b = dynamic_cast<Button*>(it.widget); b && b->interactable && buttonAt(items, it.rect.centre()) == b)
            buttons.push_back(&it);
    if (buttons.empty()) return false;
    const UiItem* from = nullptr;
    for (const UiItem* it : buttons)
        if (it->object == hovered_.get()) from = it;
    const UiItem* best = nullptr;
    if (!from) {
        // Nothing lit: the top left one (reading order).
        for (const UiItem* it : buttons)
            if (!best || it->rect.y + it->rect.h > best->rect.y + best->rect.h + 1 ||
                (std::fabs(it->rect.y + it->rect.h - best->rect.y - best->rect.h) <= 1 && it->rect.x < best->rect.x))
                best = it;
    } else {
        const Vec2 c = from->rect.centre();
        float bestCost = 0;
        for (const UiItem* it : buttons) {
            if (it == from) continue;
            const Vec2 d{it->rect.centre().x - c.x, it->rect.centre().y - c.y};
            const float along = d.x * dir.x + d.y * dir.y;
            if (along <= 1) continue;
            const float across = std::fabs(d.x * dir.y - d.y * dir.x);
            const float cost = along + 2 * across;  // straight on before aside
            if (!best || cost < bestCost) { best = it; bestCost = cost; }
        }
        if (!best) return true;  // at the edge: the light stays
    }
    hovered_ = ObjRef(best->object);
    return true;
}

bool UiPointer::pressHighlighted(const Scene& scene, int width, int height) {
    SceneObject* o = hovered_.get();
    if (!o || !o->activeInHierarchy()) return false;
    const auto items = layoutUi(scene, width, height);
    for (const UiItem& it : items)
        if (it.object == o)
            if (auto* b = dynamic_cast<Button*>(it.widget); b && buttonAt(items, it.rect.centre()) == b) {
                ++clicks_;
                return b->click();
            }
    return false;
}

// Gives null while the field is gone, hidden or disabled, but keeps the reference, so a field that
// is shown again still has the focus unless something replaced it meanwhile.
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
            // Only the first field in drawing order is considered. Remembering it keeps a later
            // call from giving back the focus that a press elsewhere took away.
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
    // Let go before the handlers run, so a focus set during submit() is not wiped afterwards.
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

// The page (or the app around the game) reports the insets of a notch, the
// rounded corners and the gesture bar, in window pixels.
extern "C" void duskward_set_safe_area(int left, int top, int right, int bottom) {
    auto px = [](int v) { return static_cast<float>(std::max(0, v)); };
    dw::client::displayShape().safe = {px(left), px(top), px(right), px(bottom)};
}
