// The scene's widgets where the layout puts them.
#include "client/render_passes.h"

#include <algorithm>
#include <cmath>

#include "client/compass_strip.h"
#include "client/icons.h"
#include "client/input_map.h"

namespace dw::client {

// The scene's widgets where the layout puts them, parents before children.
void Renderer::Impl::drawWidgets(Frame& f) {
    if (!f.scene) return;
    const auto& items = uiOf(f);
    f.stats.widgets = static_cast<int>(items.size());
    const UiPointer* ui = f.overlay.ui;
    WidgetState st{ui ? ui->hovered() : nullptr, ui ? ui->pressed() : nullptr, ui ? ui->focused() : nullptr,
                   f.engine.realtime(), f.s};
    for (const UiItem& it : items) {
        Widget* w = it.widget;
        if (auto* t = dynamic_cast<Text*>(w)) text(t->text, it.rect, textPixels(t->fontSize, f.s, displayShape().pixelsPerMm), static_cast<int>(t->alignment), t->color);
        else if (auto* b = dynamic_cast<Button*>(w)) drawButton(*b, it, st);
        else if (auto* sl = dynamic_cast<Slider*>(w)) drawSlider(*sl, it.rect);
        else if (auto* in = dynamic_cast<InputField*>(w)) drawInputField(*in, it.rect, st);
        else if (auto* ri = dynamic_cast<RawImage*>(w)) drawRawImage(*ri, it.rect, st);
        else if (auto* im = dynamic_cast<Image*>(w)) drawImage(*im, it.rect, f.s);
    }
}

void Renderer::Impl::drawButton(const Button& b, const UiItem& it, const WidgetState& st) {
    const Rect& r = it.rect;
    Color c = b.color;
    if (!b.interactable) c = mixColor(c, {0.5f, 0.5f, 0.5f, c.a}, 0.6f);
    else if (st.pressed == it.object) c = scaled(c, 0.75f);
    else if (st.hovered == it.object) c = mixColor(c, {1, 1, 1, c.a}, 0.25f);
    rect(r, c);
    if (c.a > 0.05f) {
        rect({r.x, r.y, r.w, std::max(2.0f, r.h * 0.06f)}, {0, 0, 0, 0.25f * c.a});
        if (st.hovered == it.object && b.interactable) frame(r, std::max(1.5f, 2 * st.s), {1, 1, 1, 0.7f});
    }
}

void Renderer::Impl::drawSlider(const Slider& sl, const Rect& r) {
    float range = sl.maxValue - sl.minValue;
    float f = range != 0 ? std::clamp((sl.value - sl.minValue) / range, 0.0f, 1.0f) : 0.0f;
    Rect track{r.x, r.y + r.h * 0.3f, r.w, r.h * 0.4f};
    rect(track, {0.1f, 0.1f, 0.12f, 0.75f * sl.color.a});
    rect({track.x, track.y, track.w * f, track.h}, sl.color);
    disc({r.x + r.w * f, r.y + r.h * 0.5f}, r.h * 0.5f, mixColor(sl.color, {1, 1, 1, 1}, 0.6f));
}

// A box with its text (or the greyed placeholder) and, when focused, a blinking caret.
void Renderer::Impl::drawInputField(const InputField& in, const Rect& r, const WidgetState& st) {
    const float s = st.s;
    rect(r, in.color);
    frame(r, std::max(1.0f, 2 * s), st.focused == &in ? Color{0.25f, 0.55f, 1, 1} : Color{0, 0, 0, 0.5f});
    float px = std::max(10.0f, r.h * 0.5f);
    Rect inner{r.x + 8 * s, r.y, r.w - 16 * s, r.h};
    bool empty = in.text.empty();
    const std::string& shown = empty ? in.placeholder : in.text;
    Color tc = empty ? Color{0.45f, 0.45f, 0.45f, 1} : Color{0.08f, 0.08f, 0.1f, 1};
    text(shown, inner, px, 0, tc, false);
    if (st.focused == &in && std::fmod(st.realtime, 1.0) < 0.6) {
        float cx = inner.x + (empty ? 0.0f : font->advance(in.text, px)) + 2;
        rect({cx, r.y + r.h * 0.2f, std::max(1.5f, 2 * s), r.h * 0.6f}, {0.1f, 0.1f, 0.1f, 1});
    }
}

// A raw image is a tinted rectangle, except a compass: the heading strip
// (client/compass_strip.h).
void Renderer::Impl::drawRawImage(const RawImage& ri, const Rect& r, const WidgetState& st) {
    if (!isCompassStrip(ri)) {
        rect(r, ri.color);
        return;
    }
    ScreenPainter p = painter();
    drawCompassStrip(p, r, ri.uvRect.x, ri.uvRect.w, ri.color, st.s);
}

// An image's icon picks its picture (client/icons.h); without one it is a
// rectangle in its sprite's look, filled from the left by its fill amount.
void Renderer::Impl::drawImage(const Image& im, const Rect& r, float s) {
    int hero = 0;
    if (Icon icon = iconOf(im, &hero); icon != Icon::None) {
        ScreenPainter p = painter();
        drawIcon(p, icon, r, im.color, hero, s);
    } else {
        rect({r.x, r.y, r.w * std::clamp(im.fillAmount, 0.0f, 1.0f), r.h}, panelFill(im.sprite, im.color));
    }
}

}  // namespace dw::client
