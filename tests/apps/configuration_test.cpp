// The game's settings: defaults, then the file, then the environment; values it
// cannot use and names it does not read are warned about, never with the secret.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "apps/host/configuration.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

TEST(HighScoresSettings, DefaultsThenFileThenEnvironmentAndNoSecretInWarnings) {
    const dwtest::TempDir tmp("dw-hs-cfg");
    const fs::path& dir = tmp.path();
    namespace ss = dw::scoresettings;
    std::map<std::string, std::string> env;
    auto getenv = [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    env["XDG_CONFIG_HOME"] = dir.string();
    const fs::path file = dw::Configuration::defaultFile(getenv);
    EXPECT_EQ(file, dir / "duskward" / "settings.json");

    auto c = dw::Configuration::load(file, getenv);
    EXPECT_FALSE(c.fileRead());
    EXPECT_TRUE(c.warnings().empty());
    EXPECT_EQ(c.get(ss::kServerUrl), ss::kDefaultServerUrl);
    EXPECT_EQ(c.get(ss::kSecretKey), "000000");

    fs::create_directories(file.parent_path());
    {
        std::ofstream f(file);
        f << R"({"score_server_url": "https://scores.example.org", "score_secret_key": "98765x",
                "store_page_url": "https://shop.example.org", "score_timeout": 3})";
    }
    ::chmod(file.c_str(), 0644);
    env["DUSKWARD_SCORE_SECRET_KEY"] = "424242";
    env["DUSKWARD_STORE_PAGE_URL"] = "https://env.example.org";
    c = dw::Configuration::load(file, getenv);
    EXPECT_TRUE(c.fileRead());
    EXPECT_EQ(c.get(ss::kServerUrl), "https://scores.example.org");
    EXPECT_EQ(c.get(ss::kSecretKey), "424242");
    EXPECT_EQ(c.get(ss::kStorePageUrl), "https://env.example.org");
    EXPECT_EQ(c.get(ss::kTimeout), "10") << "a number is not text";
    ASSERT_EQ(c.warnings().size(), 3u);  // bad secret, timeout not text, readable by others
    for (const auto& w : c.warnings()) {
        EXPECT_EQ(w.find("98765x"), std::string::npos) << w;
        EXPECT_EQ(w.find("424242"), std::string::npos) << w;
    }
    env["DUSKWARD_SCORE_SERVER_URL"] = "ftp://nowhere";
    c = dw::Configuration::load(file, getenv);
    EXPECT_EQ(c.get(ss::kServerUrl), "https://scores.example.org");
}

// Settings that would fail later without a word are said at load: plain http to
// a host the web layer will not post to, a timeout out of range, a name the game
// does not read.
TEST(HighScoresSettings, SettingsThatWouldFailSilentlyAreWarnedAboutAtLoad) {
    namespace ss = dw::scoresettings;
    struct Case {
        const char* name;
        const char* value;
        bool kept;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {ss::kServerUrl, "http://scores.example.org", true, "plain http is used only for loopback"},
        {ss::kServerUrl, "http://10.0.0.7:8080", true, "plain http is used only for loopback"},
        {ss::kServerUrl, "http://127.0.0.1:8080", true, ""},
        {ss::kServerUrl, "http://localhost", true, ""},
        {ss::kServerUrl, "http://[::1]:9000", true, ""},
        {ss::kServerUrl, "https://scores.example.org", true, ""},
        {ss::kServerUrl, "https://user@scores.example.org", false, "is not an https:// address"},
        {ss::kTimeout, "1e-300", false, "from 0.1 to 600"},
        {ss::kTimeout, "0.1", true, ""},
        {ss::kTimeout, "601", false, "from 0.1 to 600"},
        {ss::kTimeout, "nan", false, "from 0.1 to 600"},
        {ss::kSocialSignIn, "yes", false, "is not 0 or 1"},
        {"store_url", "https://shop.example.org", false, "unknown setting 'store_url'"},
    };
    const dwtest::TempDir tmp("dw-cfg-warn");
    const fs::path file = tmp / "settings.json";
    auto noEnv = [](const char*) -> const char* { return nullptr; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        std::ofstream(file) << nlohmann::json{{c.name, c.value}}.dump();
        const auto config = dw::Configuration::load(file, noEnv);
        EXPECT_EQ(config.get(c.name) == c.value, c.kept);
        if (*c.warning == 0) {
            EXPECT_TRUE(config.warnings().empty()) << config.warnings().front();
        } else {
            ASSERT_EQ(config.warnings().size(), 1u);
            EXPECT_NE(config.warnings()[0].find(c.warning), std::string::npos) << config.warnings()[0];
        }
    }
}

// What the game reads of the settings is handed over as one typed value: the
// score server's address and key, the store page, and whether adverts are ever
// ready ("0", "false", "no", "off" in any case: never).
TEST(GameSettings, TheConfigurationHandsTheGameItsTypedSettings) {
    dw::Configuration c;
    const dw::GameSettings defaults = c.gameSettings();
    EXPECT_EQ(defaults.scoreServerUrl, dw::scoresettings::kDefaultServerUrl);
    EXPECT_EQ(defaults.scoreSecretKey, dw::scoresettings::kDefaultSecretKey);
    EXPECT_EQ(defaults.storePageUrl, dw::scoresettings::kDefaultStorePageUrl);
    EXPECT_TRUE(defaults.adsReady);
    ASSERT_TRUE(c.set(dw::scoresettings::kServerUrl, "https://scores.example.org", "test"));
    EXPECT_EQ(c.gameSettings().scoreServerUrl, "https://scores.example.org");
    const std::pair<const char*, bool> ready[] = {{"0", false}, {"false", false}, {"No", false}, {"OFF", false},
                                                  {"1", true},  {"yes", true},    {"", true}};
    for (const auto& [text, want] : ready) {
        c.set(dw::scoresettings::kAdsReady, text, "test");
        EXPECT_EQ(c.gameSettings().adsReady, want) << "'" << text << "'";
    }
}
