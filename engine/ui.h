#pragma once
// User-interface widgets, laid out in screen space by the client: a widget's
// rectangle is its anchor (fractions of the parent widget's rectangle, or of the
// screen), an offset and a size in reference pixels (a 1280×720 reference
// screen, scaled to the window).
//
// Where: every enabled widget of an active object is laid out on the screen,
// wherever the object sits in the tree (under a character too). No widget is
// drawn in the world: the client draws a character's health bar and name over
// it from its CharacterView (engine/character_view.h), and text placed in the
// world is a Text3D.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace dw {

class Widget : public Component {
public:
    Vec3 anchor = {0.5f, 0.5f, 0};  // x, y in 0..1 of the parent rectangle (z unused)
    Vec3 pivot = {0.5f, 0.5f, 0};
    Vec3 offset;                    // reference pixels from the anchor
    Vec3 size = {160, 40, 0};       // width, height in reference pixels
    Color color;
    static void describe(ScriptInfo<Widget>& s);
};

class Text : public Widget {
public:
    std::string text;
    float fontSize = 24;
    int alignment = 1;              // 0 left, 1 centre, 2 right
    static void describe(ScriptInfo<Text>& s);
};

class Image : public Widget {
public:
    std::string sprite;             // a named look the client draws
    float fillAmount = 1.0f;
    static void describe(ScriptInfo<Image>& s);
};

class RawImage : public Widget {
public:
    std::string texture;
    Vec3 uvRect = {0, 0, 1};        // x, y, width of the texture rectangle
    float uvHeight = 1.0f;
    static void describe(ScriptInfo<RawImage>& s);
};

class Slider : public Widget {
public:
    float value = 0, minValue = 0, maxValue = 1;
    static void describe(ScriptInfo<Slider>& s);
    void setValue(float v);
};

class InputField : public Widget {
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
public:
    std::vector<HandlerBinding> onClick;
    bool interactable = true;
    static void describe(ScriptInfo<Button>& s);
    // Calls each bound handler in order; false when the button cannot be pressed.
    bool click();
    int clicks = 0;
};

// Text placed in the world (names over heads, keyboard keys).
class Text3D : public Component {
public:
    std::string text;
    float characterSize = 0.2f;
    Color color;
    static void describe(ScriptInfo<Text3D>& s);
};

} // namespace dw
DW_COMPONENT_NAMED(dw::Widget, "Widget")
DW_COMPONENT_NAMED(dw::Text, "Text")
DW_COMPONENT_NAMED(dw::Image, "Image")
DW_COMPONENT_NAMED(dw::RawImage, "RawImage")
DW_COMPONENT_NAMED(dw::Slider, "Slider")
DW_COMPONENT_NAMED(dw::InputField, "InputField")
DW_COMPONENT_NAMED(dw::Button, "Button")
DW_COMPONENT_NAMED(dw::Text3D, "Text3D")
