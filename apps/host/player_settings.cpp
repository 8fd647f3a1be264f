#include "apps/host/player_settings.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace dw {

using client::PlayerSettings;
using client::TouchMode;

namespace ps = playersettings;

namespace {
std::string text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

PlayerSettings playerSettingsFrom(const Configuration& c) {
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
    if (!client::parseQualityChoice(c.get(ps::kQuality), p.quality)) p.quality = client::QualityChoice::Auto;
    return p;
}

void storePlayerSettings(const PlayerSettings& p, Configuration& c) {
    const std::string from = "the settings screen";
    c.set(ps::kMasterVolume, text(p.masterVolume), from);
    c.set(ps::kMusicVolume, text(p.musicVolume), from);
    c.set(ps::kLookSensitivity, text(p.lookSensitivity), from);
    c.set(ps::kInvertLook, p.invertLook ? "1" : "0", from);
    c.set(ps::kFieldOfView, text(p.fieldOfView), from);
    c.set(ps::kTouchControls, p.touch == TouchMode::On ? "on" : p.touch == TouchMode::Off ? "off" : "auto", from);
    c.set(ps::kResolutionScale, text(p.resolutionScale), from);
    c.set(ps::kFullscreen, p.fullscreen ? "1" : "0", from);
    c.set(ps::kFrameCap, text(p.frameCap), from);
    c.set(ps::kAimAssist, p.aimAssist ? "1" : "0", from);
    c.set(ps::kHintsSeen, text(p.hintsSeen), from);
    std::string q = client::qualityName(p.quality);
    for (char& ch : q) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c.set(ps::kQuality, q, from);
}

const std::vector<std::string>& playerSettingNames() {
    static const std::vector<std::string> n = {ps::kMasterVolume,  ps::kMusicVolume,     ps::kLookSensitivity,
                                               ps::kInvertLook,    ps::kFieldOfView,     ps::kTouchControls,
                                               ps::kResolutionScale, ps::kFullscreen,    ps::kFrameCap,
                                               ps::kAimAssist, ps::kHintsSeen, ps::kQuality};
    return n;
}

}  // namespace dw
