#pragma once
// The player's settings as the client uses them; the app reads them from its
// settings and writes the settings screen's changes back.

// The names the player's choices are kept under between runs (the settings
// screen changes them).
#include "client/quality.h"

namespace dw::playersettings {

inline constexpr const char* kMasterVolume = "master_volume";      // 0..1
inline constexpr const char* kMusicVolume = "music_volume";        // 0..1, on top of the master volume
inline constexpr const char* kLookSensitivity = "look_sensitivity";  // 0.2..3, times the normal turn
inline constexpr const char* kInvertLook = "invert_look";          // 0 or 1
inline constexpr const char* kFieldOfView = "field_of_view";       // 45..90 degrees; 60 = the scenes' own
inline constexpr const char* kTouchControls = "touch_controls";    // auto, on or off
inline constexpr const char* kResolutionScale = "resolution_scale";  // 0.5..1 of the window's pixels
inline constexpr const char* kFullscreen = "fullscreen";           // 0 or 1
inline constexpr const char* kFrameCap = "frame_cap";              // frames a second, 0 = none
inline constexpr const char* kAimAssist = "aim_assist";            // 0 or 1: help a finger's aim
inline constexpr const char* kHintsSeen = "hints_seen";            // 0..7: the first match's hints already shown
inline constexpr const char* kQuality = "quality";                 // auto, low, medium or high (client/quality.h)

}  // namespace dw::playersettings

namespace dw::client {

enum class TouchMode { Auto, On, Off };

struct PlayerSettings {
    float masterVolume = 1.0f;
    float musicVolume = 0.6f;
    float lookSensitivity = 1.0f;  // times the normal turn per pixel
    bool invertLook = false;
    float fieldOfView = 60.0f;     // degrees at the match view; 60 = the scene's own
    TouchMode touch = TouchMode::Auto;
    float resolutionScale = 1.0f;  // of the window's pixels, for the 3D view
    bool fullscreen = false;
    int frameCap = 120;            // frames a second, 0 = none
    bool aimAssist = true;         // with the touch controls only
    int hintsSeen = 0;             // the first match's hints shown (client/first_hints.h)
    QualityChoice quality = QualityChoice::Auto;
    bool operator==(const PlayerSettings&) const = default;
};

}  // namespace dw::client
