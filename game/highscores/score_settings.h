#pragma once
// The game's settings that are not scene data (the score server, the store
// page, the local platform service, adverts, and the player's own choices from
// the settings screen), and the one object that reads them, once, at start:
//
//   1. the defaults below,
//   2. then a JSON object of texts in the settings file
//      ($DUSKWARD_CONFIG_DIR/settings.json, else $XDG_CONFIG_HOME/duskward/settings.json,
//      else ~/.config/duskward/settings.json), e.g. {"score_server_url": "https://scores.example.org"},
//   3. then the environment: each setting's variable in Configuration::settings().
//
// A value that makes no sense is warned about and the one before it stays; a
// name the game does not read is warned about too. Warnings name the setting,
// never the secret's value. The settings screen writes the player's choices back
// into the file (save()), keeping whatever else the file holds.
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/web.h"

namespace dw::scoresettings {

inline constexpr const char* kServerUrl = "score_server_url";    // base address, HTTPS
inline constexpr const char* kSecretKey = "score_secret_key";    // six decimal digits
inline constexpr const char* kStorePageUrl = "store_page_url";   // opened by the store buttons
inline constexpr const char* kCaCert = "score_ca_cert";          // CA file for a self-hosted server; "" = system store
inline constexpr const char* kTimeout = "score_timeout";         // seconds per request
inline constexpr const char* kSocialSignIn = "social_sign_in";   // "1": the local platform sign-in succeeds
inline constexpr const char* kSocialUserName = "social_user_name";

// The self-hosted server's own default address (apps/server listens there).
inline constexpr const char* kDefaultServerUrl = "https://localhost:8443";
// Must match the server's; change both for a real deployment.
inline constexpr const char* kDefaultSecretKey = "000000";
inline constexpr const char* kDefaultStorePageUrl = "https://duskward.example/store";
inline constexpr const char* kDefaultTimeout = "10";
inline constexpr const char* kDefaultSocialSignIn = "1";
inline constexpr const char* kDefaultSocialUserName = "Player";

// The range of score_timeout, in seconds.
inline constexpr double kMinTimeout = 0.1;
inline constexpr double kMaxTimeout = 600.0;

bool isSecretKey(const std::string& text);  // exactly six decimal digits

}  // namespace dw::scoresettings

// The player's choices, kept between runs (the settings screen changes them).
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

}  // namespace dw::playersettings

namespace dw {

struct SettingInfo {
    const char* name;
    const char* envName;   // the environment variable that overrides the file
    const char* fallback;
    const char* help;      // one line for the apps' --help
};

class Configuration {
public:
    using Getenv = std::function<const char*(const char*)>;
    using Values = std::unordered_map<std::string, std::string>;

    // Every setting at its default; nothing read.
    Configuration();
    // Reads the settings file and the environment (`getenv` stands in for the
    // process's environment in tests).
    static Configuration load(const Getenv& getenv = nullptr);
    static Configuration load(const std::filesystem::path& file, const Getenv& getenv = nullptr);

    // Every setting the game reads, in the order --help shows them.
    static const std::vector<SettingInfo>& settings();
    static std::filesystem::path defaultFile(const Getenv& getenv = nullptr);
    // Where the settings come from and what each one is, for --help.
    static std::string help();

    const std::string& get(const std::string& name) const;
    // A value from elsewhere (a command's argument), checked as the file's are;
    // false, after a warning naming `source`, when it is refused.
    bool set(const std::string& name, const std::string& value, const std::string& source);

    const Values& values() const { return values_; }
    const std::filesystem::path& file() const { return file_; }
    bool fileRead() const { return fileRead_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    // The save file the environment names (DUSKWARD_STORE); empty when none.
    const std::string& storePath() const { return storePath_; }
    // The HTTPS client options these settings ask for.
    HttpsOptions httpsOptions() const;
    // A setting's value as a number (its default when the text is not one).
    double number(const std::string& name) const;

    // Writes the named settings' values into the settings file (made with its
    // folder when missing, readable by the user only), keeping every other entry
    // the file holds. A file that is not a JSON object is left alone: false, with
    // the reason. The write replaces the file whole, so a crash leaves the old one.
    bool save(const std::vector<std::string>& names, std::string* error = nullptr) const;
    // The file saved to (and read from, when load() named it).
    void setFile(std::filesystem::path file) { file_ = std::move(file); }

private:
    bool take(const std::string& name, const std::string& value, const std::string& source);

    Values values_;
    std::filesystem::path file_;
    bool fileRead_ = false;
    std::vector<std::string> warnings_;
    std::string storePath_;
};

}  // namespace dw
