#pragma once
// Window events → the engine's touch-input layer and the scene's widgets.
//
// A press (mouse button or finger) is a touch beginning and, for the primary
// pointer, the primary button pressed; dragging gives the axis "Mouse X"
// (and "Mouse Y"). Keys go in by name ("h", "w", "1", "space", "up"...);
// WASD and the arrows also hold the axes "Horizontal" and "Vertical". A press
// on a 3D object with a collider makes it the engine's drag target. With touch
// controls on (client/touch_controls.h), a stick, fire and weapon buttons feed
// the same inputs, and a finger dragged anywhere else aims without firing.
#include <SDL.h>

#include <map>
#include <string>

#include "client/overlay_menu.h"
#include "client/touch_controls.h"
#include "client/ui_layout.h"
#include "engine/core/engine.h"

namespace dw::client {

// The engine's name of a key, or "" for keys the game does not use.
std::string keyName(SDL_Keycode key);

// What the window must do after an event; the game's own input went to the engine.
enum class InputAction { None, ToggleFullscreen, Resume, Quit, SettingsChanged, SettingsDone };

class InputMapper {
public:
    InputMapper(Engine& engine, UiPointer& ui) : engine_(engine), ui_(ui) {}

    // Window size in pixels (drawable), and the window's own size in screen
    // units when it differs (high-density displays).
    void setWindowSize(int drawableW, int drawableH, int windowW, int windowH);
    // The display's density in drawable pixels per millimetre (0: unknown).
    void setDisplayDensity(float pixelsPerMm);
    int width() const { return width_; }
    int height() const { return height_; }

    InputAction handle(const SDL_Event& e);
    // Once a frame before the engine steps: held controller sticks.
    void beginFrame(float dt);

    // Generic pointer path (mouse: pointer 0; fingers: 0, 1, ...); positions in
    // drawable pixels from the bottom-left.
    InputAction pointerDown(int id, Vec2 p, bool isPrimary);
    void pointerMove(int id, Vec2 p, Vec2 delta);
    InputAction pointerUp(int id, Vec2 p);
    void key(const std::string& name, bool down);
    // Lets go of everything held (keys, buttons, fingers, sticks) without
    // clicking anything: something else takes the screen (the advert card).
    void releaseAll();

    // The pause menu, its question and the settings screen; the game stops while one shows.
    OverlayMenu menu;
    bool paused() const { return menu.shown(); }
    void pause() { menu.openPause(); releaseAll(); }
    float mouseSensitivity = 0.1f;  // "Mouse X" units per pixel
    bool invertLook = false;        // a drag turns the view the other way
    TouchControls touch;
    // Whether the on-screen controls are shown (touch on, and the scene has a player).
    bool touchControlsVisible() const;
    Vec2 pointerPosition() const { return lastPointer_; }

private:
    enum class Owner { None, Ui, Game, Aim, Stick, Fire, Weapon0, Weapon1, Weapon2, Pause, Overlay };
    Vec2 toPixels(float x, float y) const;
    void look(Vec2 delta);
    InputAction menuAction(OverlayMenu::Action a);
    void refreshHeldAxes();
    void pickDragTarget(Vec2 p);
    int fingerIndex(SDL_FingerID id, bool create);

    Engine& engine_;
    UiPointer& ui_;
    int width_ = 1280, height_ = 720;
    float pixelScaleX_ = 1, pixelScaleY_ = 1, pixelsPerMm_ = 0;
    std::map<int, Owner> owners_;
    std::map<SDL_FingerID, int> fingers_;
    std::map<std::string, bool> held_;
    Vec2 lastPointer_;
    float padX_ = 0, padY_ = 0, padTurn_ = 0;
    bool padFire_ = false, padZoom_ = false;
};

}  // namespace dw::client
