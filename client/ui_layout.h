#pragma once
// Screen-space layout of the scene's widgets and the pointer's dealings with
// them (hover, press, click, text focus). No graphics here: the renderer draws
// the rectangles this computes, and tests check them headless.
//
// A widget's rectangle: its anchor is a point of the parent widget's rectangle
// (or of the screen) in fractions; offset and size are reference pixels of a
// 1280×720 screen, scaled to the window. Pixels have their origin bottom-left,
// as the engine's input does.
#include <string>
#include <vector>

#include "engine/core/objref.h"
#include "engine/core/scene.h"
#include "engine/core/ui.h"

namespace dw::client {

constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;

// Reference pixels → window pixels: the smaller of the width and height ratios,
// so the whole reference screen fits any window (a 4:3 or a portrait one too),
// and widgets that do not overlap on the reference screen do not overlap on it.
float uiScale(int width, int height);
Rect widgetRect(const Widget& w, const Rect& parent, float scale);

struct UiItem {
    Widget* widget = nullptr;
    SceneObject* object = nullptr;
    Rect rect;
};

// Every widget shown on screen, in drawing order (parents before children,
// siblings in order): every enabled widget of an active object, wherever it
// sits in the tree (engine/core/ui.h). An inactive object leaves out everything below it.
std::vector<UiItem> layoutUi(const Scene& scene, int width, int height);
// The same into `out`, reusing its room (a frame's layout allocates nothing).
void layoutUi(const Scene& scene, int width, int height, std::vector<UiItem>& out);

// The topmost button at a point that can be pressed, or null. An image at least
// half opaque drawn over a button stops presses to it (a backdrop, a panel laid
// over another screen), unless the button is what the image belongs to.
Button* buttonAt(const std::vector<UiItem>& items, Vec2 p);
InputField* fieldAt(const std::vector<UiItem>& items, Vec2 p);
Slider* sliderAt(const std::vector<UiItem>& items, Vec2 p);

// Hover, press and click of the scene's buttons, sliders dragged to a value,
// and the focused text field.
class UiPointer {
public:
    // True when the press landed on a button or a text field (the UI took it).
    bool down(const Scene& scene, int width, int height, Vec2 p);
    void move(const Scene& scene, int width, int height, Vec2 p);
    // Clicks the pressed button if the pointer is released over it; true then.
    bool up(const Scene& scene, int width, int height, Vec2 p);
    void cancel() { pressed_ = {}; slider_ = {}; }

    InputField* focused() const;
    void unfocus() { focused_ = {}; }
    // A text field that comes into view takes the focus when none has it, once
    // (a form asks for its text at once; a press elsewhere still takes it away).
    void autofocus(const Scene& scene, int width, int height);
    // Enter in the focused field: its submit handlers run and the field lets go.
    bool submit();
    bool typeText(const std::string& utf8);
    bool backspace();

    const SceneObject* hovered() const { return hovered_.get(); }
    const SceneObject* pressed() const { return pressed_.get(); }
    // Buttons clicked so far (what the click sound follows).
    int clicks() const { return clicks_; }

private:
    bool dragSlider(const Scene& scene, int width, int height, Vec2 p);
    ObjRef hovered_, pressed_, focused_, slider_, autofocused_;
    const Scene* fieldsScene_ = nullptr;  // (a new scene may take an old one's address)
    std::string fieldsSceneName_;
    bool sceneHasFields_ = false;
    int clicks_ = 0;
};

}  // namespace dw::client
