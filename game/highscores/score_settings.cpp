#include "game/highscores/score_settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace dw::scoresettings {

namespace {

const char* env(const Getenv& getenv, const char* name) {
    return getenv ? getenv(name) : std::getenv(name);
}

struct Entry {
    const char* key;
    const char* fallback;
    const char* envName;
};
constexpr Entry kEntries[] = {
    {kServerUrl, kDefaultServerUrl, "DUSKWARD_SCORE_SERVER_URL"},
    {kSecretKey, kDefaultSecretKey, "DUSKWARD_SCORE_SECRET_KEY"},
    {kStorePageUrl, kDefaultStorePageUrl, "DUSKWARD_STORE_PAGE_URL"},
    {kCaCert, "", "DUSKWARD_SCORE_CA_CERT"},
    {kTimeout, kDefaultTimeout, "DUSKWARD_SCORE_TIMEOUT"},
    {kSocialSignIn, kDefaultSocialSignIn, "DUSKWARD_SOCIAL_SIGN_IN"},
    {kSocialUserName, kDefaultSocialUserName, "DUSKWARD_SOCIAL_USER_NAME"},
};

// A value is taken only when it makes sense; the previous one stays otherwise.
bool acceptable(const std::string& key, const std::string& value, std::string& why) {
    if (key == kSecretKey && !isSecretKey(value)) {
        why = "is not six decimal digits";
        return false;
    }
    if (key == kServerUrl) {
        if (value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0) {
            why = "is not an https:// address";
            return false;
        }
        if (!value.empty() && value.back() == '/') {
            why = "must not end with '/'";
            return false;
        }
    }
    if (key == kTimeout) {
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(v > 0.0) || v > 600.0) {
            why = "is not a number of seconds from 0 to 600";
            return false;
        }
    }
    return true;
}

void take(Settings& out, const std::string& key, const std::string& value, const std::string& from,
          LoadResult& result) {
    std::string why;
    if (acceptable(key, value, why)) out[key] = value;
    else result.warnings.push_back(key + " from " + from + " " + why + "; it is ignored");
}

}  // namespace

bool isSecretKey(const std::string& text) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::filesystem::path defaultSettingsFile(const Getenv& getenv) {
    if (const char* d = env(getenv, "DUSKWARD_CONFIG_DIR"); d && *d) return std::filesystem::path(d) / "settings.json";
    if (const char* x = env(getenv, "XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "duskward" / "settings.json";
    if (const char* h = env(getenv, "HOME"); h && *h)
        return std::filesystem::path(h) / ".config" / "duskward" / "settings.json";
    return std::filesystem::path("duskward-settings.json");
}

LoadResult load(Settings& out, const std::filesystem::path& file, const Getenv& getenv) {
    LoadResult result;
    result.file = file;
    for (const auto& e : kEntries) out[e.key] = e.fallback;

    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
        const std::string label = file.string();
        if (doc.is_discarded() || !doc.is_object()) {
            result.warnings.push_back(label + " is not a JSON object; its settings are ignored");
        } else {
            result.fileRead = true;
            for (const auto& e : kEntries) {
                if (!doc.contains(e.key)) continue;
                const auto& v = doc[e.key];
                if (v.is_string()) take(out, e.key, v.get<std::string>(), label, result);
                else result.warnings.push_back(std::string(e.key) + " in " + label + " is not text; it is ignored");
            }
            struct stat st{};
            if (doc.contains(kSecretKey) && ::stat(file.c_str(), &st) == 0 && (st.st_mode & 077))
                result.warnings.push_back(label + " holds the score secret but other users may read it (chmod 600)");
        }
    }
    for (const auto& e : kEntries)
        if (const char* v = env(getenv, e.envName)) take(out, e.key, v, e.envName, result);
    return result;
}

HttpsOptions httpsOptions(const Settings& settings) {
    HttpsOptions o;
    if (auto it = settings.find(kCaCert); it != settings.end()) o.caCertPath = it->second;
    double timeout = 10.0;
    if (auto it = settings.find(kTimeout); it != settings.end()) {
        char* end = nullptr;
        const double v = std::strtod(it->second.c_str(), &end);
        if (!it->second.empty() && *end == '\0' && v > 0.0 && v <= 600.0) timeout = v;
    }
    o.connectTimeout = std::min(timeout, 5.0);
    o.readTimeout = timeout;
    return o;
}

}  // namespace dw::scoresettings
