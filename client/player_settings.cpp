#include "client/player_settings.h"

#include <cmath>
#include <sstream>

namespace dw::client {

namespace ps = playersettings;

namespace {
// A stream's default six significant digits hide float noise: 0.6f widens to 0.60000002..., yet
// comes out as "0.6".
std::string text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

PlayerSettings PlayerSettings::from(const Configuration& c) {
    PlayerSettings p;
    p.masterVolume = static_cast<float>(c.number(ps::kMasterVolume));
    p.musicVolume = static_cast<float>(c.number(ps::kMusicVolume));
    p.lookSensitivity = static_cast<float>(c.number(ps::kLookSensitivity));
    p.invertLook = c.get(ps::kInvertLook) == "1";
    p.fieldOfView = static_cast<float>(c.number(ps::kFieldOfView));
    const std::string& t = c.get(ps::kTouchControls);
    p.touch = t == "on" ? TouchMode::On : t == "off" ? TouchMode::Off : TouchMode::Auto;
    p.resolutionScale = static_cast<float>(c.number(ps::kResolutionScale));
    p.fullscreen = c.get(ps::kFullscreen) == "1";
    p.frameCap = static_cast<int>(std::lround(c.number(ps::kFrameCap)));
    p.aimAssist = c.get(ps::kAimAssist) != "0";
    p.hintsSeen = static_cast<int>(std::lround(c.number(ps::kHintsSeen)));
    return p;
}

void PlayerSettings::into(Configuration& c) const {
    const std::string from = "the settings screen";
    c.set(ps::kMasterVolume, text(masterVolume), from);
    c.set(ps::kMusicVolume, text(musicVolume), from);
    c.set(ps::kLookSensitivity, text(lookSensitivity), from);
    c.set(ps::kInvertLook, invertLook ? "1" : "0", from);
    c.set(ps::kFieldOfView, text(fieldOfView), from);
    c.set(ps::kTouchControls, touch == TouchMode::On ? "on" : touch == TouchMode::Off ? "off" : "auto", from);
    c.set(ps::kResolutionScale, text(resolutionScale), from);
    c.set(ps::kFullscreen, fullscreen ? "1" : "0", from);
    c.set(ps::kFrameCap, text(frameCap), from);
    c.set(ps::kAimAssist, aimAssist ? "1" : "0", from);
    c.set(ps::kHintsSeen, text(hintsSeen), from);
}

const std::vector<std::string>& PlayerSettings::names() {
    static const std::vector<std::string> n = {ps::kMasterVolume,  ps::kMusicVolume,     ps::kLookSensitivity,
                                               ps::kInvertLook,    ps::kFieldOfView,     ps::kTouchControls,
                                               ps::kResolutionScale, ps::kFullscreen,    ps::kFrameCap,
                                               ps::kAimAssist, ps::kHintsSeen};
    return n;
}

}  // namespace dw::client
