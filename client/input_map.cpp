#include "client/input_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/components.h"
#include "engine/core/physics.h"

namespace dw::client {

std::string keyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('a' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    // Keypad digits share names with the top row. SDL places keypad 0 after 9, so it needs its own
    // case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return std::string(1, static_cast<char>('1' + (k - SDLK_KP_1)));
    switch (k) {
        case SDLK_KP_0: return "0";
        case SDLK_SPACE: return "space";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_RETURN: case SDLK_KP_ENTER: return "return";
        case SDLK_ESCAPE: return "escape";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_TAB: return "tab";
        case SDLK_LSHIFT: return "left shift";
        case SDLK_RSHIFT: return "right shift";
        case SDLK_LCTRL: return "left ctrl";
        case SDLK_RCTRL: return "right ctrl";
        // An empty name makes key() do nothing.
        default: return "";
    }
}

namespace {
// Compares squares, which saves the root; a point on the rim counts as inside.
bool inCircle(Vec2 p, Vec2 c, float r) {
    float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= r * r;
}
}  // namespace

// Sizes are kept at 1 or more, so a minimised window can't give an empty layout. A 2560 pixel
// drawable in a 1280 unit window gives a scale of 2; an unknown window size gives 1. Both layouts
// run last because they need the new size.
void InputMapper::setWindowSize(int dw, int dh, int ww, int wh) {
    width_ = std::max(1, dw);
    height_ = std::max(1, dh);
    pixelScaleX_ = ww > 0 ? static_cast<float>(width_) / static_cast<float>(ww) : 1.0f;
    pixelScaleY_ = wh > 0 ? static_cast<float>(height_) / static_cast<float>(wh) : 1.0f;
    touch.layout(width_, height_, pixelsPerMm_);
    menu.layout(width_, height_);
}

void InputMapper::setDisplayDensity(float pixelsPerMm) {
    // NaN, infinite, zero and negative densities all become 0, which stands for unknown.
    pixelsPerMm_ = std::isfinite(pixelsPerMm) && pixelsPerMm > 0 ? pixelsPerMm : 0;
    touch.layout(width_, height_, pixelsPerMm_);
}

// SDL counts y down from the top, the engine up from the bottom: with height 720 and scale 1, y 20
// becomes 700.
Vec2 InputMapper::toPixels(float x, float y) const {
    return {x * pixelScaleX_, static_cast<float>(height_) - y * pixelScaleY_};
}

bool InputMapper::touchControlsVisible() const {
    if (!touch.enabled || paused()) return false;
    Scene* s = engine_.scene();
    return s && s->findWithTag("Player");
}

void InputMapper::refreshHeldAxes() {
    // Reading through [] adds a missing name as not held, so this changes the map's size;
    // releaseAll loops over a copy for that reason among others.
    auto held = [&](const char* a, const char* b) { return held_[a] || held_[b]; };
    float h = (held("d", "right") ? 1.0f : 0.0f) - (held("a", "left") ? 1.0f : 0.0f);
    float v = (held("w", "up") ? 1.0f : 0.0f) - (held("s", "down") ? 1.0f : 0.0f);
    // Sources replace one another instead of adding up: the touch stick beats the keys, and the
    // pad beats both.
    if (touch.stickPointer >= 0) { h = touch.stickValue.x; v = touch.stickValue.y; }
    // One pad axis past the dead zone brings both in, so 0.5 across and 0.1 up keeps its slight
    // angle.
    if (std::fabs(padX_) > 0.2f || std::fabs(padY_) > 0.2f) { h = padX_; v = padY_; }
    engine_.input().setHeldAxis("Horizontal", std::clamp(h, -1.0f, 1.0f));
    engine_.input().setHeldAxis("Vertical", std::clamp(v, -1.0f, 1.0f));
}

// Passes on changes alone. A release whose press was swallowed by the menu or a text entry finds
// the name not held and stops here, so the engine gets no key-up without a key-down.
void InputMapper::key(const std::string& name, bool down) {
    if (name.empty()) return;
    if (held_[name] == down) return;  // key repeat
    held_[name] = down;
    if (down) engine_.input().keyDown(name);
    else engine_.input().keyUp(name);
    refreshHeldAxes();
}

void InputMapper::releaseAll() {
    Input& in = engine_.input();
    // Comes before the pointers are lifted, because pointerUp hands widget presses to ui_.up,
    // where they could still count as clicks.
    ui_.cancel();
    // Looping over a copy is needed because pointerUp erases from owners_, which would break an
    // iterator into it.
    auto owners = owners_;
    for (auto& [id, o] : owners) pointerUp(id, lastPointer_);
    owners_.clear();
    fingers_.clear();
    // A copy again, since key() writes to held_ while the loop runs.
    for (auto& [name, down] : std::map<std::string, bool>(held_))
        if (down) key(name, false);
    // Covers the right and middle buttons and the pad's triggers too, which have no entry in
    // owners_.
    for (int b = 0; b < 3; ++b) in.mouseUp(b, lastPointer_);
    padX_ = padY_ = padTurn_ = 0;
    padFire_ = padZoom_ = false;
    touch.stickPointer = touch.firePointer = -1;
    touch.stickValue = {};
    for (bool& w : touch.weaponHeld) w = false;
    engine_.dragTarget = {};
    // The key releases above may have computed axes from a pad stick not yet cleared, so they are
    // set once more from the emptied state.
    refreshHeldAxes();
}

// With no scene, no main camera or no hit, the current target stays as it is; clearing it is left
// to pointerUp and releaseAll.
void InputMapper::pickDragTarget(Vec2 p) {
    Scene* s = engine_.scene();
    if (!s) return;
    Camera* cam = Camera::main(*s);
    if (!cam) return;
    Ray ray = cam->screenPointToRay(p, width_, height_);
    if (auto hit = engine_.physics().raycast(*s, ray, cam->farClip, false))
        engine_.dragTarget = ObjRef(hit->collider->object());
}

// Offers the press in a fixed order: the menu, the touch controls, the scene's widgets, then the
// game. The first to take it owns the pointer until release.
InputAction InputMapper::pointerDown(int id, Vec2 p, bool primary) {
    lastPointer_ = p;
    Input& in = engine_.input();
    if (paused()) {
        owners_[id] = Owner::Overlay;
        return menuAction(menu.press(p));
    }
    if (touchControlsVisible()) {
        Owner o = Owner::None;
        if (inCircle(p, touch.pauseCentre, touch.pauseRadius)) {
            // pause() runs releaseAll, which empties owners_, so the pointer has to be claimed
            // after it or the claim would be lost.
            pause();
            owners_[id] = Owner::Overlay;
            return InputAction::None;
        }
        // One finger at a time holds the stick; a second one landing there falls through to the
        // tests below.
        if (touch.stickPointer < 0 && touch.onStick(p)) {
            o = Owner::Stick;
            touch.stickPointer = id;
            // The owner is stored before the call because pointerMove looks it up. The call gives
            // the stick its value at the point of the press, without waiting for a movement.
            owners_[id] = o;
            pointerMove(id, p, {});
        } else if (touch.firePointer < 0 && inCircle(p, touch.fireCentre, touch.fireRadius)) {
            o = Owner::Fire;
            touch.firePointer = id;
            in.mouseDown(0, p);
        } else {
            for (int i = 0; i < 3; ++i)
                if (inCircle(p, touch.weaponCentre[i], touch.weaponRadius)) {
                    // Relies on Weapon0 to Weapon2 standing next to each other in the enum;
                    // pointerUp reverses the sum. The third button, i = 2, holds key "3".
                    o = static_cast<Owner>(static_cast<int>(Owner::Weapon0) + i);
                    touch.weaponHeld[i] = true;
                    key(std::to_string(i + 1), true);
                    break;
                }
        }
        // Leaves before touchBegin, so a finger on a control is no touch to the engine.
        if (o != Owner::None) { owners_[id] = o; return InputAction::None; }
        // Elsewhere: the scene's buttons (Heal...), else a finger that aims.
        if (engine_.scene() && ui_.down(*engine_.scene(), width_, height_, p)) {
            in.touchBegin(id, p);
            owners_[id] = Owner::Ui;
        } else {
            in.touchBegin(id, p);
            owners_[id] = Owner::Aim;
        }
        return InputAction::None;
    }
    // A widget that takes the press doesn't hide it from the engine, which still gets the touch
    // and the button; it just prevents a drag target from being picked.
    bool tookUi = engine_.scene() && ui_.down(*engine_.scene(), width_, height_, p);
    in.touchBegin(id, p);
    if (primary) in.mouseDown(0, p);
    if (tookUi) {
        owners_[id] = Owner::Ui;
    } else {
        owners_[id] = Owner::Game;
        if (primary) pickDragTarget(p);
    }
    return InputAction::None;
}

void InputMapper::pointerMove(int id, Vec2 p, Vec2 d) {
    Input& in = engine_.input();
    auto it = owners_.find(id);
    Owner o = it == owners_.end() ? Owner::None : it->second;
    // Pointer 0 counts even when nothing is pressed, so the last position follows a hovering
    // mouse; other pointers must have an owner.
    if (id == 0 || o != Owner::None) lastPointer_ = p;
    switch (o) {
        case Owner::None:
            // Hover (the mouse with no button down).
            if (id == 0) {
                in.mouseMove(p);
                if (engine_.scene() && !paused()) ui_.move(*engine_.scene(), width_, height_, p);
            }
            return;
        case Owner::Overlay:
            menuAction(menu.drag(p));
            return;
        case Owner::Stick: {
            // A radius of at least 1 keeps the division sound before the controls have a size.
            float r = std::max(1.0f, touch.stickRadius);
            Vec2 v{(p.x - touch.stickCentre.x) / r, (p.y - touch.stickCentre.y) / r};
            float len = std::sqrt(v.x * v.x + v.y * v.y);
            // Shortens to length 1 but keeps the direction: with radius 50, an offset of (60, 80)
            // gives (1.2, 1.6), then (0.6, 0.8).
            if (len > 1) v = v * (1.0f / len);
            touch.stickValue = v;
            refreshHeldAxes();
            return;
        }
        case Owner::Fire:
            // The finger on the fire button also turns the view, so the player can aim while
            // shooting.
            look(d);
            return;
        case Owner::Aim:
            in.touchMove(id, p);
            look(d);
            return;
        // No look() here: dragging on a widget must not turn the view.
        case Owner::Ui:
            in.touchMove(id, p);
            if (id == 0) in.mouseMove(p);
            if (engine_.scene()) ui_.move(*engine_.scene(), width_, height_, p);
            return;
        case Owner::Game:
            in.touchMove(id, p);
            if (id == 0) in.mouseMove(p);
            look(d);
            return;
        default:
            return;
    }
}

InputAction InputMapper::pointerUp(int id, Vec2 p) {
    Input& in = engine_.input();
    auto it = owners_.find(id);
    Owner o = it == owners_.end() ? Owner::None : it->second;
    // The owner is already copied, so the pointer is free before any handler below runs. An
    // unknown id erases nothing and ends in the default case.
    owners_.erase(id);
    switch (o) {
        case Owner::Stick:
            touch.stickPointer = -1;
            touch.stickValue = {};
            refreshHeldAxes();
            break;
        case Owner::Fire:
            touch.firePointer = -1;
            in.mouseUp(0, p);
            break;
        case Owner::Aim:
            in.touchEnd(id, p);
            break;
        case Owner::Overlay:
            menu.release();
            break;
        case Owner::Weapon0: case Owner::Weapon1: case Owner::Weapon2: {
            int i = static_cast<int>(o) - static_cast<int>(Owner::Weapon0);
            touch.weaponHeld[i] = false;
            key(std::to_string(i + 1), false);
            break;
        }
        case Owner::Ui:
        case Owner::Game: {
            in.touchEnd(id, p);
            // Pointer 0 alone releases the button, matching the press: handle marks a finger as
            // primary when it is the only one down, and that finger gets number 0.
            if (id == 0) in.mouseUp(0, p);
            if (o == Owner::Game && id == 0) engine_.dragTarget = {};
            if (o == Owner::Ui && engine_.scene()) {
                ui_.up(*engine_.scene(), width_, height_, p);
                // A handler's scene load completes now, as between frames anywhere.
                engine_.finishPendingLoad();
            }
            break;
        }
        default:
            break;
    }
    return InputAction::None;
}

// Sensitivity and inversion apply to both axes alike. At 0.1 per pixel a drag of 30 pixels adds 3
// units, or -3 when inverted.
void InputMapper::look(Vec2 d) {
    const float k = mouseSensitivity * (invertLook ? -1.0f : 1.0f);
    engine_.input().addAxis("Mouse X", d.x * k);
    engine_.input().addAxis("Mouse Y", d.y * k);
}

InputAction InputMapper::menuAction(OverlayMenu::Action a) {
    switch (a) {
        case OverlayMenu::Action::None: return InputAction::None;
        case OverlayMenu::Action::Resume: return InputAction::Resume;
        case OverlayMenu::Action::QuitGame: return InputAction::Quit;
        case OverlayMenu::Action::SettingsChanged: return InputAction::SettingsChanged;
        case OverlayMenu::Action::SettingsDone: return InputAction::SettingsDone;
    }
    return InputAction::None;
}

// Gives a finger the smallest free number, so numbers stay low and are used again: with 0, 1 and 2
// down, lifting 1 makes the next finger 1. Without create, an unknown finger gives -1.
int InputMapper::fingerIndex(SDL_FingerID id, bool create) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int n = 0;
    for (;; ++n) {
        bool used = false;
        for (auto& [f, i] : fingers_) used |= i == n;
        if (!used) break;
    }
    fingers_[id] = n;
    return n;
}

InputAction InputMapper::handle(const SDL_Event& e) {
    Input& in = engine_.input();
    switch (e.type) {
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
                return e.key.repeat ? InputAction::None : InputAction::ToggleFullscreen;
            if (paused()) {
                if (e.key.repeat && (k == SDLK_ESCAPE || k == SDLK_RETURN)) return InputAction::None;
                return menuAction(menu.key(keyName(k)));
            }
            if (ui_.focused()) {
                if (k == SDLK_BACKSPACE) ui_.backspace();
                else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
                    // The entry's own button, as a click: its scene load completes now.
                    if (ui_.submit()) engine_.finishPendingLoad();
                } else if (k == SDLK_ESCAPE) ui_.unfocus();
                return InputAction::None;  // typing is not playing
            }
            if (k == SDLK_ESCAPE) {
                if (!e.key.repeat) pause();
                return InputAction::None;
            }
            // Off a match, the arrows walk the screen's buttons and Enter presses the lit one.
            if (Scene* s = engine_.scene(); s && !s->findWithTag("Player")) {
                const Vec2 dir = k == SDLK_UP ? Vec2{0, 1} : k == SDLK_DOWN ? Vec2{0, -1}
                               : k == SDLK_LEFT ? Vec2{-1, 0} : k == SDLK_RIGHT ? Vec2{1, 0} : Vec2{};
                // (The keys still reach the game, as on any screen.)
                if (dir.x != 0 || dir.y != 0) ui_.navigate(*s, width_, height_, dir);
                if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && !e.key.repeat &&
                    ui_.pressHighlighted(*s, width_, height_)) {
                    engine_.finishPendingLoad();
                    return InputAction::None;
                }
            }
            if (e.key.repeat) return InputAction::None;
            key(keyName(k), true);
            return InputAction::None;
        }
        case SDL_KEYUP:
            key(keyName(e.key.keysym.sym), false);  // released even while paused or typing
            return InputAction::None;
        case SDL_TEXTINPUT:
            if (!paused()) ui_.typeText(e.text.text);
            return InputAction::None;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return InputAction::None;  // fingers come on their own
            Vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) return pointerDown(0, p, true);
            if (!paused()) in.mouseDown(e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, p);
            return InputAction::None;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return InputAction::None;
            Vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) return pointerUp(0, p);
            in.mouseUp(e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, p);
            return InputAction::None;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return InputAction::None;
            Vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            Vec2 d{static_cast<float>(e.motion.xrel) * pixelScaleX_, -static_cast<float>(e.motion.yrel) * pixelScaleY_};
            if (in.cursorLocked && !paused()) {
                // A locked cursor turns the view with every movement, pressed or not.
                look(d);
                return InputAction::None;
            }
            pointerMove(0, p, d);
            return InputAction::None;
        }
        case SDL_FINGERDOWN: {
            int id = fingerIndex(e.tfinger.fingerId, true);
            Vec2 p{e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(height_)};
            bool primary = true;
            for (auto& [f, i] : fingers_) primary &= i == id;  // first finger down
            return pointerDown(id, p, primary);
        }
        case SDL_FINGERMOTION: {
            int id = fingerIndex(e.tfinger.fingerId, false);
            if (id < 0) return InputAction::None;
            Vec2 p{e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(height_)};
            Vec2 d{e.tfinger.dx * static_cast<float>(width_), -e.tfinger.dy * static_cast<float>(height_)};
            pointerMove(id, p, d);
            return InputAction::None;
        }
        case SDL_FINGERUP: {
            int id = fingerIndex(e.tfinger.fingerId, false);
            if (id < 0) return InputAction::None;
            fingers_.erase(e.tfinger.fingerId);
            Vec2 p{e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(height_)};
            return pointerUp(id, p);
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = static_cast<float>(e.caxis.value) / 32767.0f;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: padX_ = v; refreshHeldAxes(); break;
                case SDL_CONTROLLER_AXIS_LEFTY: padY_ = -v; refreshHeldAxes(); break;
                case SDL_CONTROLLER_AXIS_RIGHTX: padTurn_ = std::fabs(v) > 0.15f ? v : 0.0f; break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
                    bool fire = v > 0.5f;
                    if (fire != padFire_) {
                        padFire_ = fire;
                        if (fire) in.mouseDown(0, lastPointer_);
                        else in.mouseUp(0, lastPointer_);
                    }
                    break;
                }
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: {
                    bool zoom = v > 0.5f;
                    if (zoom != padZoom_) {
                        padZoom_ = zoom;
                        if (zoom) in.mouseDown(1, lastPointer_);
                        else in.mouseUp(1, lastPointer_);
                    }
                    break;
                }
                default: break;
            }
            return InputAction::None;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (paused()) {
                // The menus by pad: the cross chooses and changes, A presses, B and Start go back.
                if (!down) return InputAction::None;
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_DPAD_UP: return menuAction(menu.key("up"));
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return menuAction(menu.key("down"));
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return menuAction(menu.key("left"));
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return menuAction(menu.key("right"));
                    case SDL_CONTROLLER_BUTTON_A: return menuAction(menu.key("return"));
                    case SDL_CONTROLLER_BUTTON_B:
                    case SDL_CONTROLLER_BUTTON_START: return menuAction(menu.back());
                    default: return InputAction::None;
                }
            }
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_START:
                    if (down) pause();
                    return InputAction::None;
                case SDL_CONTROLLER_BUTTON_A: key("space", down); break;
                case SDL_CONTROLLER_BUTTON_B: key("h", down); break;
                case SDL_CONTROLLER_BUTTON_X: key("1", down); break;
                case SDL_CONTROLLER_BUTTON_Y: key("2", down); break;
                case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: key("3", down); break;
                default: break;
            }
            return InputAction::None;
        }
        default:
            return InputAction::None;
    }
}

// Call once per frame before the engine steps, so the turn counts in that step. Nothing moves
// while paused.
void InputMapper::beginFrame(float dt) {
    if (paused()) return;
    if (engine_.scene()) ui_.autofocus(*engine_.scene(), width_, height_);
    // Full deflection equals a drag of 600 pixels a second whatever the frame rate: at 60 frames a
    // second that is 10 pixels a frame, or 1 unit at the default sensitivity.
    if (padTurn_ != 0) look({padTurn_ * 600.0f * dt, 0});
}

}  // namespace dw::client
