#include "engine/core/ui.h"

#include <algorithm>

#include "base/decimal.h"
#include "engine/core/engine.h"

namespace dw {

void setText(const Ref<Text>& label, long long number) {
    Text* t = label.get();
    if (!t) return;
    char digits[24];
    const std::string_view text = decimal(number, digits);
    if (!detail::sameText(t->text, text)) t->text.assign(text);
}

void setText(const Ref<Text>& label, std::initializer_list<std::string_view> parts) {
    Text* t = label.get();
    if (!t) return;
    // Inline, not std::string::compare: that is out of line in the
    // WebAssembly build's library.
    const std::string_view now(t->text);
    size_t at = 0;
    bool same = true;
    for (std::string_view p : parts) {
        if (now.size() - at < p.size() || !detail::sameText(now.substr(at, p.size()), p)) { same = false; break; }
        at += p.size();
    }
    if (same && at == t->text.size()) return;
    t->text.clear();
    for (std::string_view p : parts) t->text.append(p);
}

void Widget::describe(ScriptInfo<Widget>& s) {
    DW_FIELDS(s, anchor, pivot, offset, size, color);
}
DW_REGISTER(Widget);

void Text::describe(ScriptInfo<Text>& s) {
    s.inherit<Widget>();
    DW_FIELDS(s, text, fontSize, alignment);
}
DW_REGISTER(Text);

void Image::describe(ScriptInfo<Image>& s) {
    s.inherit<Widget>();
    DW_FIELDS(s, sprite, icon, hero, fillAmount);
}
DW_REGISTER(Image);

void RawImage::describe(ScriptInfo<RawImage>& s) {
    s.inherit<Widget>();
    DW_FIELDS(s, texture, icon, uvRect);
}
DW_REGISTER(RawImage);

void Slider::describe(ScriptInfo<Slider>& s) {
    s.inherit<Widget>();
    DW_FIELDS(s, value, minValue, maxValue);
}
DW_REGISTER(Slider);

void Slider::setValue(float v) { value = std::clamp(v, minValue, maxValue); }

void ScreenNotice::describe(ScriptInfo<ScreenNotice>& s) { DW_FIELDS(s, priority); }
DW_REGISTER(ScreenNotice);

void InputField::describe(ScriptInfo<InputField>& s) {
    s.inherit<Widget>();
    DW_FIELDS(s, text, characterLimit, placeholder, onSubmit);
}
DW_REGISTER(InputField);

static bool callAll(const std::vector<HandlerBinding>& list) {
    auto bindings = list;  // a handler may load a scene or change the list
    for (auto& b : bindings)
        if (SceneObject* t = b.target.get()) t->callMethod(b.method);
    return true;
}

bool InputField::submit() { return isActiveAndEnabled() && callAll(onSubmit); }

static size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void InputField::type(const std::string& utf8) {
    // Whole characters only: a multi-byte character is taken or left as one.
    size_t i = 0;
    while (i < utf8.size()) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (characterLimit > 0 && utf8Length(text) >= static_cast<size_t>(characterLimit)) return;
        text += utf8.substr(i, len);
        i += len;
    }
}

void InputField::backspace() {
    if (text.empty()) return;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
}

void Button::describe(ScriptInfo<Button>& s) {
    s.inherit<Widget>();
    DW_FIELDS(s, onClick, interactable);
}
DW_REGISTER(Button);

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    ++clicks;
    return callAll(onClick);
}

void Text3D::describe(ScriptInfo<Text3D>& s) {
    DW_FIELDS(s, text, characterSize, color);
}
DW_REGISTER(Text3D);

} // namespace dw
