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
// Steps count from lo, so hi must lie a whole number of steps above it to be on the grid. hi must
// also differ from lo, because sliderFraction() and activate() divide by their difference.
constexpr SliderSpec kSliders[] = {{ps::kMasterVolume, 0, 1, 0.05f},     {ps::kMusicVolume, 0, 1, 0.05f},
                                   {ps::kLookSensitivity, 0.2f, 3, 0.1f}, {ps::kFieldOfView, 45, 90, 1},
                                   {ps::kResolutionScale, 0.5f, 1, 0.05f}};
// Stepped through in this order and round the end. 0 stands for no cap and is shown as "None".
constexpr int kFrameCaps[] = {30, 60, 120, 144, 240, 0};

// Null for an id that has no slider, such as a toggle's or a button's.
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
    // Must follow the change of page_, which build() reads to choose the items.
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
    // With no items, presses and keys find nothing to act on. The settings keep their values.
    items_.clear();
    dragging_ = -1;
}

void OverlayMenu::layout(int width, int height) { layout(width, height, displayShape()); }

void OverlayMenu::layout(int width, int height, const DisplayShape& shape) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    shape_ = shape;
    build();
}

float OverlayMenu::textPx(float reference) const { return textPixels(reference, s_, shape_.pixelsPerMm); }

float OverlayMenu::smallestText() const {
    switch (page_) {
        case Page::None: return 0;
        case Page::Pause: return textPx(28);
        case Page::ConfirmQuit: return textPx(24);
        case Page::Settings: return textPx(20);
    }
    return 0;
}

void OverlayMenu::build() {
    items_.clear();
    const Rect safe = safeRect(width_, height_, shape_.safe);
    const float s = layoutScale(width_, height_, shape_.safe), mm = std::max(0.0f, shape_.pixelsPerMm);
    s_ = s;
    const float cx = safe.x + safe.w * 0.5f, cy = safe.y + safe.h * 0.5f;
    // A thumb's target and gap, a little over the least so rounding keeps them.
    const float target = std::max(64 * s, (kMinTargetMm + 0.3f) * mm), gap = std::max(16 * s, (kTargetGapMm + 0.4f) * mm);
    const float margin = std::max(20 * s, 1.5f * mm), titleBand = std::max(84 * s, textPx(40) * 1.9f);
    switch (page_) {
        case Page::None:
            panel_ = {};
            break;
        case Page::Pause: {
            const float w = std::min(std::max(320 * s, 5 * target), safe.w - 2 * margin);
            const float h = titleBand + 3 * target + 2 * gap + margin;
            panel_ = {cx - w * 0.5f - margin, cy - h * 0.5f, w + 2 * margin, h};
            const char* ids[3][2] = {{"resume", "Resume"}, {"settings", "Settings"}, {"quit", "Quit game"}};
            for (int i = 0; i < 3; ++i) {
                const float top = panel_.y + panel_.h - titleBand - static_cast<float>(i) * (target + gap);
                items_.push_back({ids[i][0], ids[i][1], Kind::Button, {cx - w * 0.5f, top - target, w, target}, {}});
            }
            break;
        }
        case Page::ConfirmQuit: {
            const float w = std::min(std::max(220 * s, 4 * target), (safe.w - 2 * margin - gap * 2) * 0.5f);
            const float between = std::max(30 * s, gap * 1.5f);
            const float h = titleBand + textPx(24) * 2.5f + target + 2 * margin;
            panel_ = {cx - w - between * 0.5f - margin, cy - h * 0.5f, 2 * w + between + 2 * margin, h};
            const float y = panel_.y + margin;
            items_.push_back({"confirm", "Quit game", Kind::Button, {cx - between * 0.5f - w, y, w, target}, {}});
            items_.push_back({"cancel", "Cancel", Kind::Button, {cx + between * 0.5f, y, w, target}, {}});
            break;
        }
        case Page::Settings: {
            // Three columns of four cells, each a label over its control: the
            // title over Done first, so a phone held sideways shows
            // every setting at a thumb's size without scrolling.
            struct Row { const char* id; const char* label; Kind kind; };
            const Row rows[] = {
                {ps::kMasterVolume, "Master volume", Kind::Slider},   {ps::kMusicVolume, "Music volume", Kind::Slider},
                {ps::kLookSensitivity, "Look sensitivity", Kind::Slider}, {ps::kInvertLook, "Invert look", Kind::Toggle},
                {ps::kFieldOfView, "Field of view", Kind::Slider},    {ps::kTouchControls, "Touch controls", Kind::Choice},
                {ps::kResolutionScale, "Resolution scale", Kind::Slider}, {ps::kFullscreen, "Full screen", Kind::Toggle},
                {ps::kFrameCap, "Frame cap", Kind::Choice},           {ps::kAimAssist, "Aim assist (touch)", Kind::Toggle},
                {ps::kQuality, "Quality", Kind::Choice},
            };
            float control = std::max(56 * s, (kMinTargetMm + 0.3f) * mm), rowGap = std::max(14 * s, (kTargetGapMm + 0.3f) * mm);
            float label = std::max(34 * s, textPx(20) * 1.6f), edge = std::max(16 * s, 1.2f * mm);
            const float high = 4 * (label + control) + 3 * rowGap + 2 * edge;
            if (high > safe.h) {  // a window too low even for that: everything in proportion
                const float k = safe.h / high;
                control *= k; rowGap *= k; label *= k; edge *= k;
            }
            const float colGap = std::max(24 * s, rowGap);
            const float colW = std::min(380 * s, (safe.w - 2 * edge - 2 * colGap) / 3);
            const float w = 3 * colW + 2 * colGap + 2 * edge, h = 4 * (label + control) + 3 * rowGap + 2 * edge;
            panel_ = {cx - w * 0.5f, cy - h * 0.5f, w, h};
            auto cell = [&](int slot) {
                const int c = slot / 4, r = slot % 4;
                const float x = panel_.x + edge + static_cast<float>(c) * (colW + colGap);
                const float top = panel_.y + panel_.h - edge - static_cast<float>(r) * (label + control + rowGap);
                return Rect{x, top - label - control, colW, label + control};
            };
            for (size_t i = 0; i < std::size(rows); ++i) {
                const Rect c = cell(static_cast<int>(i) + 1);
                items_.push_back({rows[i].id, rows[i].label, rows[i].kind, {c.x, c.y, c.w, control}, c});
            }
            // Done under the title, in the first cell.
            const Rect d = cell(0);
            items_.push_back({"done", "Done", Kind::Button, {d.x, d.y, d.w, control}, d});
            break;
        }
    }
    if (focus_ >= static_cast<int>(items_.size())) focus_ = static_cast<int>(items_.size()) - 1;
}

// The slider's track within its control: the value's text takes the right end.
Rect OverlayMenu::track(const Item& it) const {
    const Rect& r = it.rect;
    const float pad = r.h * 0.35f;
    return {r.x + pad, r.y, std::max(1.0f, r.w * 0.7f - pad), r.h};
}

// Where the value lies between lo and hi, from 0 to 1: a field of view of 60 gives (60 - 45) / 45
// = 0.33. A stored value outside the range is drawn at the nearer end. The last branch takes in
// the remaining slider, so a new slider needs its own branch here and in setSlider().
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
    // Snaps to the nearest step counted from lo: half way along the field of view is 67.5, or 22.5
    // steps, which rounds to 23 and gives 68. The outer clamp stops float error from passing hi.
    v = std::clamp(sp->lo + std::round((v - sp->lo) / sp->step) * sp->step, sp->lo, sp->hi);
    float* target = id == ps::kMasterVolume ? &settings.masterVolume
                  : id == ps::kMusicVolume ? &settings.musicVolume
                  : id == ps::kLookSensitivity ? &settings.lookSensitivity
                  : id == ps::kFieldOfView ? &settings.fieldOfView
                                            : &settings.resolutionScale;
    // A drag within one step reports no change, so the caller does not react to each small pointer
    // move.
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
            } else if (it.id == ps::kQuality) {
                settings.quality = static_cast<QualityChoice>((static_cast<int>(settings.quality) + dir + 4) % 4);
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
            const Rect t = track(it);
            return setSlider(i, (p.x - t.x) / t.w);
        }
        if (it.kind == Kind::Choice) return activate(i, p.x < it.rect.centre().x ? -1 : 1);
        return activate(i, 0);
    }
    return Action::None;
}

OverlayMenu::Action OverlayMenu::drag(Vec2 p) {
    if (dragging_ < 0 || dragging_ >= static_cast<int>(items_.size())) return Action::None;
    const Rect t = track(items_[static_cast<size_t>(dragging_)]);
    return setSlider(static_cast<size_t>(dragging_), (p.x - t.x) / t.w);
}

// Call this when the pointer is let go; until then drag() keeps moving the held slider.
void OverlayMenu::release() { dragging_ = -1; }

OverlayMenu::Action OverlayMenu::back() {
    switch (page_) {
        case Page::None: return Action::None;
        case Page::Pause: close(); return Action::Resume;
        case Page::ConfirmQuit: openPause(); return Action::None;
        case Page::Settings:
            if (fromPause_) {
                openPause();
                // openPause() focuses Resume; this moves the focus to the Settings button the
                // player came from.
                focus_ = 1;
            } else {
                close();
            }
            // Returned on both ways out, so a caller that needs to know whether the pause menu is
            // up again must ask page().
            return Action::SettingsDone;
    }
    return Action::None;
}

OverlayMenu::Action OverlayMenu::key(const std::string& name) {
    // Comes before the test for items, as back() itself copes with no page being open.
    if (name == "escape") return back();
    if (items_.empty()) return Action::None;
    const int n = static_cast<int>(items_.size());
    if (focus_ < 0) focus_ = 0;
    // Adding n - 1 steps back by one and wraps: from 0 in a list of 3 it gives 2.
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
    } else if (id == ps::kQuality) {
        return qualityName(settings.quality);
    } else if (id == ps::kFrameCap) {
        if (settings.frameCap <= 0) return "None";
        std::snprintf(buf, sizeof buf, "%d fps", settings.frameCap);
    } else {
        return {};
    }
    return buf;
}

void OverlayMenu::draw(Painter& p, Vec2 pointer, float) const {
    if (!shown()) return;
    const float s = s_;
    const float W = static_cast<float>(width_), H = static_cast<float>(height_);
    p.rect({0, 0, W, H}, kShade);
    p.rect(panel_, kPanel);
    p.frame(panel_, std::max(1.0f, 2 * s), {1, 1, 1, 0.22f});
    if (page_ == Page::Settings) {
        // The title is the first cell's label, over Done.
        const Item& done = items_.back();
        const Rect band{done.row.x, done.rect.y + done.rect.h, done.row.w, done.row.h - done.rect.h};
        p.text("Settings", band, std::min(textPx(40), band.h * 0.8f), TextAlign::Left, kText);
    } else {
        const float band = std::max(84 * s, textPx(40) * 1.9f);
        const Rect titleBox{panel_.x, panel_.y + panel_.h - band, panel_.w, band};
        p.text(page_ == Page::Pause ? "Paused" : "Quit the game?", titleBox, textPx(40), TextAlign::Centre, kText);
    }
    if (page_ == Page::ConfirmQuit) {
        const float band = std::max(84 * s, textPx(40) * 1.9f);
        p.text("Your progress is saved.", {panel_.x, panel_.y + panel_.h - band - textPx(24) * 2.2f, panel_.w, textPx(24) * 2},
               textPx(24), TextAlign::Centre, kDim);
    }

    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        const bool focused = static_cast<int>(i) == focus_, hover = it.rect.contains(pointer);
        const float ring = std::max(1.5f, 2.5f * s);
        if (it.kind == Kind::Button) {
            Color c = it.id == "resume" || it.id == "done" ? kGo : (it.id == "quit" || it.id == "confirm") ? kLeave : kButton;
            if (hover) c = mixColor(c, {1, 1, 1, 1}, 0.18f);
            p.rect(it.rect, c);
            p.rect({it.rect.x, it.rect.y, it.rect.w, std::max(2.0f, it.rect.h * 0.06f)}, {0, 0, 0, 0.25f});
            if (focused) p.frame(it.rect, ring, kAccent);
            p.text(it.label, it.rect, textPx(28), TextAlign::Centre, kText);
            continue;
        }
        // A settings cell: its name above, its control below.
        if (focused) p.rect(it.row, {1, 1, 1, 0.06f});
        const Rect& r = it.rect;
        const Rect label{it.row.x + 4 * s, r.y + r.h, it.row.w - 8 * s, it.row.h - r.h};
        p.text(it.label, label, textPx(20), TextAlign::Left, focused ? kText : kDim);
        p.rect(r, {0.05f, 0.05f, 0.07f, 1});
        if (focused) p.frame(r, ring, kAccent);
        const Rect value{r.x + r.w * 0.7f, r.y, r.w * 0.3f - 6 * s, r.h};
        switch (it.kind) {
            case Kind::Slider: {
                const float f = sliderFraction(it.id);
                const Rect t = track(it);
                const Rect bar{t.x, t.y + t.h * 0.5f - 4 * s, t.w, 8 * s};
                p.rect(bar, {0.2f, 0.21f, 0.26f, 1});
                p.rect({bar.x, bar.y, bar.w * f, bar.h}, kAccent);
                p.disc({t.x + t.w * f, t.y + t.h * 0.5f}, t.h * 0.28f, hover || focused ? kText : kDim);
                p.text(valueText(it.id), value, textPx(22), TextAlign::Right, kText);
                break;
            }
            case Kind::Toggle: {
                const bool on = valueText(it.id) == "On";
                const Rect sw{r.x + 6 * s, r.y + r.h * 0.18f, std::min(r.w * 0.4f, r.h * 1.8f), r.h * 0.64f};
                p.rect(sw, on ? mixColor(kGo, {1, 1, 1, 1}, 0.1f) : Color{0.25f, 0.26f, 0.3f, 1});
                const float k = sw.h - 6 * s;
                p.rect({on ? sw.x + sw.w - k - 3 * s : sw.x + 3 * s, sw.y + 3 * s, k, k}, kText);
                p.text(valueText(it.id), value, textPx(22), TextAlign::Right, kText);
                break;
            }
            case Kind::Choice: {
                const float a = r.h * 0.2f, mx = r.h * 0.3f;
                const float y = r.y + r.h * 0.5f;
                p.triangle({r.x + mx + a, y + a}, {r.x + mx + a, y - a}, {r.x + mx - a * 0.4f, y}, kAccent);
                p.triangle({r.x + r.w - mx - a, y + a}, {r.x + r.w - mx + a * 0.4f, y}, {r.x + r.w - mx - a, y - a},
                           kAccent);
                p.text(valueText(it.id), r, textPx(22), TextAlign::Centre, kText);
                break;
            }
            case Kind::Button:
                break;
        }
    }
}

}  // namespace dw::client
