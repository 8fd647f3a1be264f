#pragma once
// The game's settings that are not scene data (the score server, the store
// page, the local platform service, adverts), and the one object that reads
// them, once, at start:
//
//   1. the defaults below,
//   2. then a JSON object of texts in the settings file
//      ($DUSKWARD_CONFIG_DIR/settings.json, else $XDG_CONFIG_HOME/duskward/settings.json,
//      else ~/.config/duskward/settings.json), e.g. {"score_server_url": "https://scores.example.org"},
//   3. then the environment: each setting's variable in Configuration::settings().
//
// A value that makes no sense is warned about and the one before it stays; a
// name the game does not read is warned about too. Warnings name the setting,
// never the secret's value.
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

private:
    bool take(const std::string& name, const std::string& value, const std::string& source);

    Values values_;
    std::filesystem::path file_;
    bool fileRead_ = false;
    std::vector<std::string> warnings_;
    std::string storePath_;
};

}  // namespace dw
