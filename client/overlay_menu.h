#pragma once
// The client's own screens over the game, which stops while one is shown: the
// pause menu (Resume, Settings, Quit game), the question before the game closes,
// and the settings screen (from the pause menu, or from the main menu's button).
// Pointer, keys and a controller work them alike: Up/Down choose, Left/Right
// change, Enter presses, Esc goes back.
#include <string>
#include <vector>

#include "client/paint.h"
#include "client/player_settings.h"
#include "client/ui_layout.h"

namespace dw::client {

class OverlayMenu {
public:
    enum class Page { None, Pause, ConfirmQuit, Settings };
    enum class Action { None, Resume, QuitGame, SettingsChanged, SettingsDone };
    enum class Kind { Button, Slider, Toggle, Choice };

    struct Item {
        std::string id;     // "resume", "settings", "quit", "confirm", "cancel", "done", or a setting's name
        std::string label;
        Kind kind = Kind::Button;
        Rect rect;          // what takes a press: the button, the slider's track, the switch, the value box
        Rect row;           // the whole row (settings), for the label
    };

    void openPause();
    // `fromPause`: Done goes back to the pause menu; otherwise it closes the screen.
    void openSettings(bool fromPause = false);
    void close();
    Page page() const { return page_; }
    bool shown() const { return page_ != Page::None; }

    // Laid out in the safe area at the display's density: every item a thumb's
    // size and a gap apart where the density is known.
    void layout(int width, int height);
    void layout(int width, int height, const DisplayShape& shape);
    const std::vector<Item>& items() const { return items_; }
    const Rect& panel() const { return panel_; }

    Action press(Vec2 p);
    Action drag(Vec2 p);
    void release();
    // Keys by the engine's names ("up", "down", "left", "right", "return", "space", "escape").
    Action key(const std::string& name);
    Action back();

    void draw(Painter& p, Vec2 pointer, float scale) const;
    // The text a setting's row shows for its value.
    std::string valueText(const std::string& id) const;
    // Where a slider's value runs along its control (the value's text beside it).
    Rect track(const Item& it) const;
    // The smallest text the shown page draws, in pixels.
    float smallestText() const;

    PlayerSettings settings;

private:
    void build();
    Action activate(size_t index, int step);
    Action setSlider(size_t index, float fraction);
    float sliderFraction(const std::string& id) const;
    float textPx(float reference) const;

    Page page_ = Page::None;
    bool fromPause_ = false;
    int width_ = 1280, height_ = 720;
    DisplayShape shape_;
    float s_ = 1;  // reference pixels to window pixels
    Rect panel_;
    std::vector<Item> items_;
    int focus_ = -1;     // the item keys act on
    int dragging_ = -1;  // the slider a pointer holds
};

}  // namespace dw::client
