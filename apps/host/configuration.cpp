#include "apps/host/configuration.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data/read_file.h"

namespace dw {

namespace ss = scoresettings;
namespace ps = playersettings;

namespace {

const char* env(const Configuration::Getenv& getenv, const char* name) {
    return getenv ? getenv(name) : std::getenv(name);
}

// Seconds from text; false for anything but a plain number in the timeout's range.
bool timeoutSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= ss::kMinTimeout && v <= ss::kMaxTimeout)) return false;
    out = v;
    return true;
}

bool numberIn(const std::string& text, double lo, double hi) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && v >= lo && v <= hi;
}

struct Span {
    const char* name;
    double lo, hi;
};
constexpr Span kSpans[] = {{ps::kMasterVolume, 0, 1},      {ps::kMusicVolume, 0, 1},      {ps::kLookSensitivity, 0.2, 3},
                           {ps::kFieldOfView, 45, 90},     {ps::kResolutionScale, 0.5, 1}, {ps::kFrameCap, 0, 1000},
                           {ps::kHintsSeen, 0, 7}};

// A settings file is a few hundred bytes.
constexpr size_t kMaxSettingsBytes = 1u << 20;

// Text a warning may quote as it stands: one line of printable ASCII.
bool plainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char ch) { return ch >= ' ' && ch < 0x7F; });
}

// How deep a text's arrays and objects nest, counted without recursion: writing a
// document back walks it once per level, so a file nested without end must not be.
size_t nesting(const std::string& text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}
constexpr size_t kMaxSettingsNesting = 64;

struct Verdict {
    bool take = true;
    std::string why;  // empty: nothing to say
};

Verdict check(const std::string& name, const std::string& value) {
    if (name == ss::kSecretKey && !ss::isSecretKey(value)) return {false, "is not six decimal digits"};
    if (name == ss::kServerUrl) {
        WebAddress a;
        if (!parseWebAddress(value, a)) return {false, "is not an https:// address"};
        if (value.back() == '/') return {false, "must not end with '/'"};
        // Kept, since it is what was asked for, but said: the web layer refuses it.
        if (!webPostAllowed(a))
            return {true, "uses plain http to " + a.host +
                              ", which is not a loopback address: plain http is used only for loopback, "
                              "so no score will be posted (use https://)"};
    }
    if (double t = 0; name == ss::kTimeout && !timeoutSeconds(value, t))
        return {false, "is not a number of seconds from 0.1 to 600"};
    if ((name == ss::kSocialSignIn || name == ps::kInvertLook || name == ps::kFullscreen ||
         name == ps::kAimAssist) && value != "0" &&
        value != "1")
        return {false, "is not 0 or 1"};
    for (const Span& sp : kSpans)
        if (name == sp.name && !numberIn(value, sp.lo, sp.hi)) {
            std::ostringstream m;
            m << "is not a number from " << sp.lo << " to " << sp.hi;
            return {false, m.str()};
        }
    // Kept, since it may appear later, but said now rather than at the first score sent.
    if (name == ss::kCaCert && !value.empty())
        if (std::string problem = fileProblem(value, kMaxCaFileBytes, plainText(value) ? "" : "the file"); !problem.empty())
            return {true, "names a CA file that cannot be used: " + problem + "; the score server will not be trusted"};
    if (client::QualityChoice q; name == ps::kQuality && !client::parseQualityChoice(value, q))
        return {false, "is not auto, low, medium or high"};
    if (name == ps::kTouchControls && value != "auto" && value != "on" && value != "off")
        return {false, "is not auto, on or off"};
    return {};
}

}  // namespace

const std::vector<SettingInfo>& Configuration::settings() {
    static const std::vector<SettingInfo> table = {
        {ss::kServerUrl, "DUSKWARD_SCORE_SERVER_URL", ss::kDefaultServerUrl,
         "the score server's base address (https://; plain http only to a loopback host)"},
        {ss::kSecretKey, "DUSKWARD_SCORE_SECRET_KEY", ss::kDefaultSecretKey,
         "six digits, the same as the server's (never logged or shown)"},
        {ss::kCaCert, "DUSKWARD_SCORE_CA_CERT", "", "CA file of a self-hosted server (empty: the system's)"},
        {ss::kTimeout, "DUSKWARD_SCORE_TIMEOUT", ss::kDefaultTimeout, "seconds per score request, 0.1 to 600"},
        {ss::kStorePageUrl, "DUSKWARD_STORE_PAGE_URL", ss::kDefaultStorePageUrl,
         "the page the store buttons open in the web browser"},
        {ss::kSocialSignIn, "DUSKWARD_SOCIAL_SIGN_IN", ss::kDefaultSocialSignIn,
         "1: the local platform player signs in; 0: never"},
        {ss::kSocialUserName, "DUSKWARD_SOCIAL_USER_NAME", ss::kDefaultSocialUserName,
         "the local platform player's name"},
        {ss::kAdsReady, "DUSKWARD_ADS_READY", "1", "0, false, no or off: no advert is ever shown"},
        {ps::kMasterVolume, "DUSKWARD_MASTER_VOLUME", "1", "all sound, 0 to 1"},
        {ps::kMusicVolume, "DUSKWARD_MUSIC_VOLUME", "0.6", "music, 0 to 1 (under the master volume)"},
        {ps::kLookSensitivity, "DUSKWARD_LOOK_SENSITIVITY", "1", "how fast a drag turns the view, 0.2 to 3"},
        {ps::kInvertLook, "DUSKWARD_INVERT_LOOK", "0", "1: a drag turns the view the other way"},
        {ps::kFieldOfView, "DUSKWARD_FIELD_OF_VIEW", "60", "the match view's field of view, 45 to 90 degrees"},
        {ps::kTouchControls, "DUSKWARD_TOUCH_CONTROLS", "auto", "on-screen controls: auto (with a touch screen), on, off"},
        {ps::kResolutionScale, "DUSKWARD_RESOLUTION_SCALE", "1", "the 3D view's pixels, 0.5 to 1 of the window's"},
        {ps::kFullscreen, "DUSKWARD_FULLSCREEN", "0", "1: start in full screen"},
        {ps::kFrameCap, "DUSKWARD_FRAME_CAP", "120", "frames a second at most, 0 = no cap"},
        {ps::kAimAssist, "DUSKWARD_AIM_ASSIST", "1",
         "1: with the touch controls, the aim leans gently towards the nearest enemy in sight; 0: never"},
        {ps::kQuality, "DUSKWARD_QUALITY", "auto",
         "the look's quality: auto (from the graphics chip: a software GL gets low), low, medium or high"},
        {ps::kHintsSeen, "DUSKWARD_HINTS_SEEN", "0", "the first match's hints already shown (move 1, aim 2, heal 4); 0 shows them again"},
    };
    return table;
}

GameSettings Configuration::gameSettings() const {
    GameSettings g;
    g.scoreServerUrl = get(ss::kServerUrl);
    g.scoreSecretKey = get(ss::kSecretKey);
    g.storePageUrl = get(ss::kStorePageUrl);
    std::string ready = get(ss::kAdsReady);
    std::transform(ready.begin(), ready.end(), ready.begin(), [](unsigned char c) { return std::tolower(c); });
    g.adsReady = !(ready == "0" || ready == "false" || ready == "no" || ready == "off");
    return g;
}

Configuration::Configuration() {
    for (const auto& s : settings()) values_[s.name] = s.fallback;
}

std::filesystem::path Configuration::defaultFile(const Getenv& getenv) {
    if (const char* d = env(getenv, "DUSKWARD_CONFIG_DIR"); d && *d) return std::filesystem::path(d) / "settings.json";
    if (const char* x = env(getenv, "XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "duskward" / "settings.json";
    if (const char* h = env(getenv, "HOME"); h && *h)
        return std::filesystem::path(h) / ".config" / "duskward" / "settings.json";
    return std::filesystem::path("duskward-settings.json");
}

std::string Configuration::help() {
    std::string out =
        "Settings come from $DUSKWARD_CONFIG_DIR/settings.json (else $XDG_CONFIG_HOME/duskward/settings.json,\n"
        "else ~/.config/duskward/settings.json), a JSON object of texts, then from the environment:\n";
    for (const auto& s : settings()) {
        out += "  " + std::string(s.name) + " (" + s.envName + ")";
        if (*s.fallback) out += std::string(", default ") + s.fallback;
        out += "\n      " + std::string(s.help) + "\n";
    }
    out += "The save file is DUSKWARD_STORE when set.\n";
    return out;
}

Configuration Configuration::load(const Getenv& getenv) { return load(defaultFile(getenv), getenv); }

Configuration Configuration::load(const std::filesystem::path& file, const Getenv& getenv) {
    Configuration c;
    c.file_ = file;
    std::string text, problem;
    const FileRead read = readWholeFile(file, kMaxSettingsBytes, text, problem);
    if (read == FileRead::Refused) c.warnings_.push_back(problem + "; its settings are ignored");
    if (read == FileRead::Ok) {
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        const std::string label = file.string();
        if (doc.is_discarded() || !doc.is_object()) {
            c.warnings_.push_back(label + " is not a JSON object; its settings are ignored");
        } else {
            c.fileRead_ = true;
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                const std::string& name = it.key();
                if (!c.values_.count(name)) {
                    // The name may hold bytes of any kind; the warning says it only when it is plain.
                    const bool plain = std::all_of(name.begin(), name.end(),
                                                   [](unsigned char ch) { return ch >= ' ' && ch < 0x7F; });
                    c.warnings_.push_back(label + ": unknown setting " + (plain ? "'" + name + "'" : "name") +
                                          "; it is ignored");
                } else if (!it.value().is_string()) {
                    c.warnings_.push_back(name + " in " + label + " is not text; it is ignored");
                } else {
                    c.take(name, it.value().get<std::string>(), label);
                }
            }
            struct stat st{};
            if (doc.contains(ss::kSecretKey) && ::stat(file.c_str(), &st) == 0 && (st.st_mode & 077))
                c.warnings_.push_back(label + " holds the score secret but other users may read it (chmod 600)");
        }
    }
    for (const auto& s : settings())
        if (const char* v = env(getenv, s.envName)) c.take(s.name, v, s.envName);
    if (const char* store = env(getenv, "DUSKWARD_STORE"); store && *store) c.storePath_ = store;
    return c;
}

bool Configuration::take(const std::string& name, const std::string& value, const std::string& source) {
    const Verdict v = check(name, value);
    if (v.take) values_[name] = value;
    if (!v.why.empty()) warnings_.push_back(name + " from " + source + " " + v.why + (v.take ? "" : "; it is ignored"));
    return v.take;
}

bool Configuration::set(const std::string& name, const std::string& value, const std::string& source) {
    if (!values_.count(name)) {
        warnings_.push_back("unknown setting '" + name + "' from " + source + "; it is ignored");
        return false;
    }
    return take(name, value, source);
}

const std::string& Configuration::get(const std::string& name) const {
    static const std::string none;
    auto it = values_.find(name);
    return it == values_.end() ? none : it->second;
}

double Configuration::number(const std::string& name) const {
    char* end = nullptr;
    const std::string& text = get(name);
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) {
        for (const auto& s : settings())
            if (name == s.name) v = std::strtod(s.fallback, nullptr);
    }
    return v;
}

bool Configuration::save(const std::vector<std::string>& names, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (file_.empty()) return fail("no settings file");
    nlohmann::json doc = nlohmann::json::object();
    std::error_code ec;
    std::string text, problem;
    const FileRead read = readWholeFile(file_, kMaxSettingsBytes, text, problem);
    if (read == FileRead::Refused) return fail(problem + "; it is left as it is");
    if (read == FileRead::Ok) {
        if (nesting(text) > kMaxSettingsNesting)
            return fail(file_.string() + " is nested too deeply for a settings file; it is left as it is");
        doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object())
            return fail(file_.string() + " is not a JSON object; it is left as it is");
    }
    for (const auto& n : names)
        if (values_.count(n)) doc[n] = get(n);
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    const std::filesystem::path tmp = file_.string() + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return fail("cannot write " + tmp.string());
        out << doc.dump(2) << '\n';
        out.flush();
        if (!out) return fail("cannot write " + tmp.string());
    }
    ::chmod(tmp.c_str(), 0600);  // it may hold the score secret
    std::filesystem::rename(tmp, file_, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return fail("cannot replace " + file_.string());
    }
    return true;
}

HttpsOptions Configuration::httpsOptions() const {
    HttpsOptions o;
    o.caCertPath = get(ss::kCaCert);
    double timeout = 10.0;
    timeoutSeconds(get(ss::kTimeout), timeout);
    o.connectTimeout = std::min(timeout, 5.0);
    o.readTimeout = timeout;
    return o;
}

}  // namespace dw
