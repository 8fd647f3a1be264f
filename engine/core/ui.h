#pragma once
// User-interface widgets, laid out in screen space by the client: a widget's
// rectangle is its anchor (fractions of the parent widget's rectangle, or of the
// screen), an offset and a size in reference pixels (a 1280×720 reference
// screen, scaled to the window).
//
// Where: every enabled widget of an active object is laid out on the screen,
// wherever the object sits in the tree (under a character too). No widget is
// drawn in the world: the client draws a character's health bar and name over
// it from its CharacterView (engine/core/character_view.h), and text placed in the
// world is a Text3D.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace dw {

class Widget : public Component {
    DW_COMPONENT(Widget)
public:
    Vec2 anchor = {0.5f, 0.5f};     // in 0..1 of the parent rectangle
    Vec2 pivot = {0.5f, 0.5f};      // the point of the widget placed at the anchor, in 0..1 of its size
    Vec2 offset;                    // reference pixels from the anchor
    Vec2 size = {160, 40};          // width, height in reference pixels
    Color color;
    static void describe(ScriptInfo<Widget>& s);
};

enum class TextAlignment { Left, Centre, Right };
constexpr std::array<std::string_view, 3> enumNames(TextAlignment) { return {"left", "centre", "right"}; }

class Text : public Widget {
    DW_COMPONENT(Text)
public:
    std::string text;
    float fontSize = 24;
    TextAlignment alignment = TextAlignment::Centre;
    static void describe(ScriptInfo<Text>& s);
};

namespace detail {
// Labels are short: compared here byte by byte, inline, rather than by a call
// to memcmp, which the WebAssembly build's C library does byte by byte anyway.
inline bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
}  // namespace detail

// Sets a label's text; a label the scene leaves out is skipped. Scripts set
// their labels every frame and most frames they read the same, so the forms
// below compare in place and build a string only when the text changes.
inline void setText(const Ref<Text>& label, std::string text) {
    if (Text* t = label.get(); t && !detail::sameText(t->text, text)) t->text = std::move(text);
}
// A whole number in plain decimal ("-12").
void setText(const Ref<Text>& label, long long number);
// Parts read one after another: setText(label, {"Next in ", n, " s"}).
void setText(const Ref<Text>& label, std::initializer_list<std::string_view> parts);

class Image : public Widget {
    DW_COMPONENT(Image)
public:
    std::string sprite;             // a named look the client draws
    // The picture it shows ("star", "portrait", …: client/icons.h); empty: a
    // panel or bar in the sprite's look. `hero` is a portrait's hero (1..7).
    std::string icon;
    int hero = 0;
    float fillAmount = 1.0f;
    static void describe(ScriptInfo<Image>& s);
};

class RawImage : public Widget {
    DW_COMPONENT(RawImage)
public:
    std::string texture;
    std::string icon;               // what the texture is ("compass": the heading strip); empty: a tinted rectangle
    Rect uvRect = {0, 0, 1, 1};     // the part of the texture shown, in texture coordinates
    static void describe(ScriptInfo<RawImage>& s);
};

class Slider : public Widget {
    DW_COMPONENT(Slider)
public:
    float value = 0, minValue = 0, maxValue = 1;
    static void describe(ScriptInfo<Slider>& s);
    void setValue(float v);
};

class InputField : public Widget {
    DW_COMPONENT(InputField)
public:
    std::string text;
    int characterLimit = 0;         // 0 = none
    std::string placeholder;
    // Called when the player ends the entry with Enter (the form's own button).
    std::vector<HandlerBinding> onSubmit;
    static void describe(ScriptInfo<InputField>& s);
    void type(const std::string& utf8);
    void backspace();
    // Calls each bound handler in order; false when the field is not shown.
    bool submit();
};

class Button : public Widget {
    DW_COMPONENT(Button)
public:
    std::vector<HandlerBinding> onClick;
    bool interactable = true;
    static void describe(ScriptInfo<Button>& s);
    // Calls each bound handler in order; false when the button cannot be pressed.
    bool click();
    int clicks = 0;
};

// Marks a screen notice that the rules show by activating its object ("Wave
// cleared!", "House 1 destroyed!"): the client shows one at a time, the
// highest `priority` first (the match's end above the rest), others of one
// priority in the order they came; one that waits is left out of the layout.
class ScreenNotice : public Component {
    DW_COMPONENT(ScreenNotice)
public:
    int priority = 0;
    bool waiting = false;  // presentation only: another notice has the screen
    static void describe(ScriptInfo<ScreenNotice>& s);
};

// Text placed in the world (names over heads, keyboard keys).
class Text3D : public Component {
    DW_COMPONENT(Text3D)
public:
    std::string text;
    float characterSize = 0.2f;
    Color color;
    static void describe(ScriptInfo<Text3D>& s);
};

} // namespace dw
