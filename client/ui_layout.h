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

// What a thumb needs: the shorter side of anything pressed, and the space
// between two such things.
inline constexpr float kMinTargetMm = 9.0f;
inline constexpr float kTargetGapMm = 2.0f;

// The edges a phone keeps for itself (a notch, rounded corners, the gesture
// bar), in window pixels.
struct SafeArea {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeArea&) const = default;
};
// The window's density (drawable pixels per millimetre, 0 when unknown) and
// its safe area: set by the window (or the page, or the driver), read by every
// layout of the process.
struct DisplayShape {
    float pixelsPerMm = 0;
    SafeArea safe;
};
DisplayShape& displayShape();
// The window less its safe area (never empty).
Rect safeRect(int width, int height);
Rect safeRect(int width, int height, const SafeArea& safe);
// The scale of the layout inside the safe area: the window's own, unless the
// safe area is too narrow for the reference screen's width or much too low
// for its height. A gesture bar or a notch takes a strip of the window but
// does not shrink every control with it: the layout closes up instead.
float layoutScale(int width, int height);
float layoutScale(int width, int height, const SafeArea& safe);
// The smallest text a player should have to read, and the pixel size a font
// of `fontSize` reference pixels is drawn at (never under that where the
// density is known).
inline constexpr float kMinTextMm = 2.2f;
float textPixels(float fontSize, float scale, float pixelsPerMm);
// Taller than wide: the game asks for the phone to be turned.
inline bool wantsTurn(int width, int height) { return height > width; }

struct UiItem {
    Widget* widget = nullptr;
    SceneObject* object = nullptr;
    Rect rect;
    // Where a press lands on it: for buttons, fields and sliders the drawn
    // rectangle grown towards kMinTargetMm (as far as the neighbours' gap
    // allows) on a screen of known density; the drawn rectangle otherwise.
    Rect press;
};

// Every widget shown on screen, in drawing order (parents before children,
// siblings in order): every enabled widget of an active object, wherever it
// sits in the tree (engine/core/ui.h). An inactive object leaves out everything below it.
// The screen's safe area holds the whole layout.
std::vector<UiItem> layoutUi(const Scene& scene, int width, int height);
std::vector<UiItem> layoutUi(const Scene& scene, int width, int height, const DisplayShape& shape);
// The same into `out`, reusing its room.
void layoutUi(const Scene& scene, int width, int height, std::vector<UiItem>& out);
void layoutUi(const Scene& scene, int width, int height, const DisplayShape& shape, std::vector<UiItem>& out);
// Whether the widget takes presses (a button that can be pressed, a field, a slider).
bool takesPresses(const Widget& w);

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

    // Keys on a screen of buttons: an arrow moves the highlight to the nearest
    // button that way that a press would reach (the first one when none is
    // lit); Enter presses the lit one. False when there was none to light or press.
    bool navigate(const Scene& scene, int width, int height, Vec2 direction);
    bool pressHighlighted(const Scene& scene, int width, int height);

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

extern "C" void duskward_set_safe_area(int left, int top, int right, int bottom);
