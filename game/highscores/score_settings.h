#pragma once
// Settings of the high-score screen that are not scene data: where the score
// server lives, the secret shared with it, the maker's store page and the local
// platform service. Apps fill Engine::settings with them at start:
//
//   1. the defaults below,
//   2. then a JSON object of strings in the settings file
//      ($DUSKWARD_CONFIG_DIR/settings.json, else $XDG_CONFIG_HOME/duskward/settings.json,
//      else ~/.config/duskward/settings.json), e.g. {"score_server_url": "https://scores.example.org"},
//   3. then the environment: DUSKWARD_SCORE_SERVER_URL, DUSKWARD_SCORE_SECRET_KEY,
//      DUSKWARD_STORE_PAGE_URL, DUSKWARD_SCORE_CA_CERT, DUSKWARD_SCORE_TIMEOUT,
//      DUSKWARD_SOCIAL_SIGN_IN, DUSKWARD_SOCIAL_USER_NAME.
//
// The secret is never logged or shown: warnings name the setting, never its value.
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

using Settings = std::unordered_map<std::string, std::string>;
using Getenv = std::function<const char*(const char*)>;

std::filesystem::path defaultSettingsFile(const Getenv& getenv = nullptr);

struct LoadResult {
    std::filesystem::path file;
    bool fileRead = false;
    std::vector<std::string> warnings;  // for stderr at start; hold no secret
};

// Writes every score setting into `out` (keys already there are overwritten).
// A missing file is fine; a bad file or value is warned about and skipped.
LoadResult load(Settings& out, const std::filesystem::path& file, const Getenv& getenv = nullptr);
inline LoadResult load(Settings& out) { return load(out, defaultSettingsFile()); }

bool isSecretKey(const std::string& text);  // exactly six decimal digits

// The HTTPS client options these settings ask for.
HttpsOptions httpsOptions(const Settings& settings);

}  // namespace dw::scoresettings
