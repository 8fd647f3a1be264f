#pragma once
// The player's settings as the client uses them, read from and written back to
// the one configuration object (game/highscores/score_settings.h), where they
// are kept between runs.
#include <string>
#include <vector>

#include "game/highscores/score_settings.h"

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

    static PlayerSettings from(const Configuration& config);
    // Writes every value into `config` (checked as a file's would be).
    void into(Configuration& config) const;
    // The configuration's names of these settings, for Configuration::save().
    static const std::vector<std::string>& names();
    bool operator==(const PlayerSettings&) const = default;
};

}  // namespace dw::client
