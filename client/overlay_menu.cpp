#include "client/overlay_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dw::client {

namespace ps = playersettings;

namespace {

struct SliderSpec {
    const char* id;
    float lo, hi, step;
};
constexpr SliderSpec kSliders[] = {{ps::kMasterVolume, 0, 1, 0.05f},     {ps::kMusicVolume, 0, 1, 0.05f},
                                   {ps::kLookSensitivity, 0.2f, 3, 0.1f}, {ps::kFieldOfView, 45, 90, 1},
                                   {ps::kResolutionScale, 0.5f, 1, 0.05f}};
constexpr int kFrameCaps[] = {30, 60, 120, 144, 240, 0};

const SliderSpec* sliderSpec(const std::string& id) {
    for (const auto& s : kSliders)
        if (id == s.id) return &s;
    return nullptr;
}

const Color kShade{0, 0, 0, 0.6f};
const Color kPanel{0.11f, 0.12f, 0.17f, 0.97f};
const Color kButton{0.22f, 0.27f, 0.4f, 1};
const Color kGo{0.2f, 0.5f, 0.3f, 1};
const Color kLeave{0.6f, 0.2f, 0.18f, 1};
const Color kText{0.95f, 0.96f, 1, 1};
const Color kDim{0.72f, 0.76f, 0.86f, 1};
const Color kAccent{1.0f, 0.78f, 0.3f, 1};

}  // namespace

void OverlayMenu::openPause() {
    page_ = Page::Pause;
    fromPause_ = false;
    focus_ = 0;
    dragging_ = -1;
    build();
}

void OverlayMenu::openSettings(bool fromPause) {
    page_ = Page::Settings;
    fromPause_ = fromPause;
    focus_ = 0;
    dragging_ = -1;
    build();
}

void OverlayMenu::close() {
    page_ = Page::None;
    items_.clear();
    dragging_ = -1;
}

void OverlayMenu::layout(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    build();
}

void OverlayMenu::build() {
    items_.clear();
    const float s = uiScale(width_, height_);
    const float cx = static_cast<float>(width_) * 0.5f, cy = static_cast<float>(height_) * 0.5f;
    auto centred = [&](float w, float h, float dy) { return Rect{cx - w * s * 0.5f, cy + dy * s - h * s * 0.5f, w * s, h * s}; };
    switch (page_) {
        case Page::None:
            panel_ = {};
            break;
        case Page::Pause:
            panel_ = centred(460, 380, 0);
            items_.push_back({"resume", "Resume", Kind::Button, centred(320, 64, 40), {}});
            items_.push_back({"settings", "Settings", Kind::Button, centred(320, 64, -40), {}});
            items_.push_back({"quit", "Quit game", Kind::Button, centred(320, 64, -120), {}});
            break;
        case Page::ConfirmQuit:
            panel_ = centred(560, 300, 0);
            items_.push_back({"confirm", "Quit game", Kind::Button, centred(220, 64, -70), {}});
            items_.back().rect.x -= 125 * s;
            items_.push_back({"cancel", "Cancel", Kind::Button, centred(220, 64, -70), {}});
            items_.back().rect.x += 125 * s;
            break;
        case Page::Settings: {
            panel_ = centred(760, 670, 0);
            struct Row { const char* id; const char* label; Kind kind; };
            const Row rows[] = {
                {ps::kMasterVolume, "Master volume", Kind::Slider},   {ps::kMusicVolume, "Music volume", Kind::Slider},
                {ps::kLookSensitivity, "Look sensitivity", Kind::Slider}, {ps::kInvertLook, "Invert look", Kind::Toggle},
                {ps::kFieldOfView, "Field of view", Kind::Slider},    {ps::kTouchControls, "Touch controls", Kind::Choice},
                {ps::kResolutionScale, "Resolution scale", Kind::Slider}, {ps::kFullscreen, "Full screen", Kind::Toggle},
                {ps::kFrameCap, "Frame cap", Kind::Choice},           {ps::kAimAssist, "Aim assist (touch)", Kind::Toggle},
            };
            const float rowH = 50, top = 335 - 84;  // below the title
            for (size_t i = 0; i < std::size(rows); ++i) {
                const float y = top - rowH * (static_cast<float>(i) + 0.5f);
                Item it{rows[i].id, rows[i].label, rows[i].kind, {}, centred(700, rowH, y)};
                switch (rows[i].kind) {
                    case Kind::Slider: it.rect = centred(250, 40, y); it.rect.x += 130 * s; break;
                    case Kind::Toggle: it.rect = centred(96, 40, y); it.rect.x += 53 * s; break;
                    case Kind::Choice: it.rect = centred(250, 44, y); it.rect.x += 130 * s; break;
                    case Kind::Button: break;
                }
                items_.push_back(std::move(it));
            }
            items_.push_back({"done", "Done", Kind::Button, centred(240, 60, -335 + 52), {}});
            break;
        }
    }
    if (focus_ >= static_cast<int>(items_.size())) focus_ = static_cast<int>(items_.size()) - 1;
}

float OverlayMenu::sliderFraction(const std::string& id) const {
    const SliderSpec* sp = sliderSpec(id);
    if (!sp) return 0;
    float v = id == ps::kMasterVolume ? settings.masterVolume
            : id == ps::kMusicVolume ? settings.musicVolume
            : id == ps::kLookSensitivity ? settings.lookSensitivity
            : id == ps::kFieldOfView ? settings.fieldOfView
                                      : settings.resolutionScale;
    return std::clamp((v - sp->lo) / (sp->hi - sp->lo), 0.0f, 1.0f);
}

OverlayMenu::Action OverlayMenu::setSlider(size_t index, float fraction) {
    const std::string& id = items_[index].id;
    const SliderSpec* sp = sliderSpec(id);
    if (!sp) return Action::None;
    float v = sp->lo + std::clamp(fraction, 0.0f, 1.0f) * (sp->hi - sp->lo);
    v = std::clamp(sp->lo + std::round((v - sp->lo) / sp->step) * sp->step, sp->lo, sp->hi);
    float* target = id == ps::kMasterVolume ? &settings.masterVolume
                  : id == ps::kMusicVolume ? &settings.musicVolume
                  : id == ps::kLookSensitivity ? &settings.lookSensitivity
                  : id == ps::kFieldOfView ? &settings.fieldOfView
                                            : &settings.resolutionScale;
    if (std::fabs(*target - v) < 1e-6f) return Action::None;
    *target = v;
    return Action::SettingsChanged;
}

// Presses item `index`; `step` is −1 or +1 for Left/Right (0: a press or Enter).
OverlayMenu::Action OverlayMenu::activate(size_t index, int step) {
    const Item& it = items_[index];
    switch (it.kind) {
        case Kind::Slider: {
            const SliderSpec* sp = sliderSpec(it.id);
            if (!sp || step == 0) return Action::None;
            return setSlider(index, sliderFraction(it.id) + static_cast<float>(step) * sp->step / (sp->hi - sp->lo));
        }
        case Kind::Toggle:
            if (it.id == ps::kInvertLook) settings.invertLook = !settings.invertLook;
            else if (it.id == ps::kAimAssist) settings.aimAssist = !settings.aimAssist;
            else settings.fullscreen = !settings.fullscreen;
            return Action::SettingsChanged;
        case Kind::Choice: {
            const int dir = step < 0 ? -1 : 1;
            if (it.id == ps::kTouchControls) {
                int t = (static_cast<int>(settings.touch) + dir + 3) % 3;
                settings.touch = static_cast<TouchMode>(t);
            } else {
                const int n = static_cast<int>(std::size(kFrameCaps));
                int at = 2;
                for (int i = 0; i < n; ++i)
                    if (kFrameCaps[i] == settings.frameCap) at = i;
                settings.frameCap = kFrameCaps[(at + dir + n) % n];
            }
            return Action::SettingsChanged;
        }
        case Kind::Button:
            if (step != 0) return Action::None;
            if (it.id == "resume") { close(); return Action::Resume; }
            if (it.id == "settings") { openSettings(true); return Action::None; }
            if (it.id == "quit") { page_ = Page::ConfirmQuit; focus_ = 1; build(); return Action::None; }  // Cancel first
            if (it.id == "confirm") return Action::QuitGame;
            if (it.id == "cancel") { openPause(); return Action::None; }
            if (it.id == "done") return back();
            return Action::None;
    }
    return Action::None;
}

OverlayMenu::Action OverlayMenu::press(Vec2 p) {
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if (!it.rect.contains(p)) continue;
        focus_ = static_cast<int>(i);
        if (it.kind == Kind::Slider) {
            dragging_ = static_cast<int>(i);
            return setSlider(i, (p.x - it.rect.x) / std::max(1.0f, it.rect.w));
        }
        if (it.kind == Kind::Choice) return activate(i, p.x < it.rect.centre().x ? -1 : 1);
        return activate(i, 0);
    }
    return Action::None;
}

OverlayMenu::Action OverlayMenu::drag(Vec2 p) {
    if (dragging_ < 0 || dragging_ >= static_cast<int>(items_.size())) return Action::None;
    const Item& it = items_[static_cast<size_t>(dragging_)];
    return setSlider(static_cast<size_t>(dragging_), (p.x - it.rect.x) / std::max(1.0f, it.rect.w));
}

void OverlayMenu::release() { dragging_ = -1; }

OverlayMenu::Action OverlayMenu::back() {
    switch (page_) {
        case Page::None: return Action::None;
        case Page::Pause: close(); return Action::Resume;
        case Page::ConfirmQuit: openPause(); return Action::None;
        case Page::Settings:
            if (fromPause_) {
                openPause();
                focus_ = 1;
            } else {
                close();
            }
            return Action::SettingsDone;
    }
    return Action::None;
}

OverlayMenu::Action OverlayMenu::key(const std::string& name) {
    if (name == "escape") return back();
    if (items_.empty()) return Action::None;
    const int n = static_cast<int>(items_.size());
    if (focus_ < 0) focus_ = 0;
    if (name == "up") focus_ = (focus_ + n - 1) % n;
    else if (name == "down" || name == "tab") focus_ = (focus_ + 1) % n;
    else if (name == "left" || name == "right") {
        // Side by side buttons (the question) move the focus; settings change.
        if (items_[static_cast<size_t>(focus_)].kind == Kind::Button) focus_ = (focus_ + (name == "left" ? n - 1 : 1)) % n;
        else return activate(static_cast<size_t>(focus_), name == "left" ? -1 : 1);
    } else if (name == "return" || name == "space") {
        return activate(static_cast<size_t>(focus_), 0);
    }
    return Action::None;
}

std::string OverlayMenu::valueText(const std::string& id) const {
    char buf[32];
    if (id == ps::kMasterVolume || id == ps::kMusicVolume || id == ps::kResolutionScale) {
        float v = id == ps::kMasterVolume ? settings.masterVolume
                : id == ps::kMusicVolume ? settings.musicVolume
                                          : settings.resolutionScale;
        std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::lround(v * 100)));
    } else if (id == ps::kLookSensitivity) {
        std::snprintf(buf, sizeof buf, "%.1f\u00d7", static_cast<double>(settings.lookSensitivity));
    } else if (id == ps::kFieldOfView) {
        std::snprintf(buf, sizeof buf, "%d\u00b0", static_cast<int>(std::lround(settings.fieldOfView)));
    } else if (id == ps::kInvertLook) {
        return settings.invertLook ? "On" : "Off";
    } else if (id == ps::kFullscreen) {
        return settings.fullscreen ? "On" : "Off";
    } else if (id == ps::kAimAssist) {
        return settings.aimAssist ? "On" : "Off";
    } else if (id == ps::kTouchControls) {
        return settings.touch == TouchMode::On ? "On" : settings.touch == TouchMode::Off ? "Off" : "Auto";
    } else if (id == ps::kFrameCap) {
        if (settings.frameCap <= 0) return "None";
        std::snprintf(buf, sizeof buf, "%d fps", settings.frameCap);
    } else {
        return {};
    }
    return buf;
}

void OverlayMenu::draw(Painter& p, Vec2 pointer, float s) const {
    if (!shown()) return;
    const float W = static_cast<float>(width_), H = static_cast<float>(height_);
    p.rect({0, 0, W, H}, kShade);
    p.rect(panel_, kPanel);
    p.frame(panel_, std::max(1.0f, 2 * s), {1, 1, 1, 0.22f});
    const Rect titleBox{panel_.x, panel_.y + panel_.h - 84 * s, panel_.w, 70 * s};
    const char* title = page_ == Page::Pause ? "Paused" : page_ == Page::ConfirmQuit ? "Quit the game?" : "Settings";
    p.text(title, titleBox, 40 * s, TextAlign::Centre, kText);
    if (page_ == Page::ConfirmQuit)
        p.text("Your progress is saved.", {panel_.x, panel_.y + panel_.h * 0.5f - 10 * s, panel_.w, 40 * s}, 24 * s,
               TextAlign::Centre, kDim);

    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        const bool focused = static_cast<int>(i) == focus_, hover = it.rect.contains(pointer);
        const float ring = std::max(1.5f, 2.5f * s);
        if (it.kind == Kind::Button) {
            Color c = it.id == "resume" ? kGo : (it.id == "quit" || it.id == "confirm") ? kLeave : kButton;
            if (hover) c = mixColor(c, {1, 1, 1, 1}, 0.18f);
            p.rect(it.rect, c);
            p.rect({it.rect.x, it.rect.y, it.rect.w, std::max(2.0f, it.rect.h * 0.06f)}, {0, 0, 0, 0.25f});
            if (focused) p.frame(it.rect, ring, kAccent);
            p.text(it.label, it.rect, 28 * s, TextAlign::Centre, kText);
            continue;
        }
        // A settings row: its name on the left, its control and value on the right.
        if (focused) p.rect(it.row, {1, 1, 1, 0.06f});
        const Rect label{it.row.x + 24 * s, it.row.y, 300 * s, it.row.h};
        p.text(it.label, label, 24 * s, TextAlign::Left, focused ? kText : kDim);
        const Rect& r = it.rect;
        switch (it.kind) {
            case Kind::Slider: {
                const float f = sliderFraction(it.id);
                const Rect track{r.x, r.y + r.h * 0.5f - 4 * s, r.w, 8 * s};
                p.rect(track, {0.05f, 0.05f, 0.07f, 1});
                p.rect({track.x, track.y, track.w * f, track.h}, kAccent);
                p.disc({r.x + r.w * f, r.y + r.h * 0.5f}, 13 * s, hover || focused ? kText : kDim);
                p.text(valueText(it.id), {r.x - 110 * s, r.y, 96 * s, r.h}, 22 * s, TextAlign::Right, kText);
                break;
            }
            case Kind::Toggle: {
                const bool on = valueText(it.id) == "On";
                p.rect(r, on ? mixColor(kGo, {1, 1, 1, 1}, 0.1f) : Color{0.25f, 0.26f, 0.3f, 1});
                const float k = r.h - 8 * s;
                p.rect({on ? r.x + r.w - k - 4 * s : r.x + 4 * s, r.y + 4 * s, k, k}, kText);
                if (focused) p.frame(r, ring, kAccent);
                p.text(valueText(it.id), {r.x - 110 * s, r.y, 96 * s, r.h}, 22 * s, TextAlign::Right, kText);
                break;
            }
            case Kind::Choice: {
                p.rect(r, {0.05f, 0.05f, 0.07f, 1});
                if (focused) p.frame(r, ring, kAccent);
                const float a = r.h * 0.22f, mx = 22 * s;
                const float y = r.y + r.h * 0.5f;
                p.triangle({r.x + mx + a, y + a}, {r.x + mx + a, y - a}, {r.x + mx - a * 0.4f, y}, kAccent);
                p.triangle({r.x + r.w - mx - a, y + a}, {r.x + r.w - mx + a * 0.4f, y}, {r.x + r.w - mx - a, y - a},
                           kAccent);
                p.text(valueText(it.id), r, 22 * s, TextAlign::Centre, kText);
                break;
            }
            case Kind::Button:
                break;
        }
    }
}

}  // namespace dw::client
