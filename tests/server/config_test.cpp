// Settings: strict numbers, the secret rules, and which source wins.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "server/config.h"
#include "server_support.h"

namespace ss = dw::scoreserver;

namespace {
// Runs loadConfig with the environment replaced by a map, so each case decides which variables are
// set. A name missing from the map comes back as null, unlike one set to an empty string.
ss::ConfigResult load(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    ss::ConfigSources s;
    s.args = std::move(args);
    s.getenv = [env = std::move(env)](const char* name) -> const char* {
        // The returned pointer must outlive this call, so the value is parked in a per-thread
        // static. The next successful lookup on the same thread overwrites it, so a caller has to
        // copy one value before asking for another.
        static thread_local std::string value;
        auto it = env.find(name);
        if (it == env.end()) return nullptr;
        value = it->second;
        return value.c_str();
    };
    return ss::loadConfig(s);
}
// A valid secret, so that errors in a case come from the setting under test.
const std::map<std::string, std::string> kSecretEnv = {{"DUSKWARD_SCORE_SECRET_KEY", "135790"}};
}  // namespace

TEST(ServerConfig, PortsAreStrict) {
    // 65535 is the last port and 65536 the first one refused. Blanks and signs are listed because
    // the C functions let them through: strtol reads " 80" and "+80" as 80.
    const std::pair<std::string, bool> ports[] = {{"8443", true}, {"0", true},    {"65535", true}, {"65536", false},
                                                  {"70000", false}, {"abc", false}, {"-1", false},   {"+80", false},
                                                  {" 80", false}, {"80 ", false},  {"0x50", false}, {"", false}};
    for (const auto& [text, ok] : ports) {
        int port = -7;
        EXPECT_EQ(ss::parsePort(text, port), ok) << text;
        // The same text also goes through the whole command line, where port 0 has to count as
        // plain HTTP switched on, not as unset.
        const auto r = load({"--http-port", text}, kSecretEnv);
        EXPECT_EQ(r.errors.empty(), ok) << text;
    }
}

TEST(ServerConfig, TheSecretIsSixDigitsAndNeverTheDefaultByAccident) {
    EXPECT_FALSE(load({"--http-port", "8080"}).errors.empty()) << "no secret";
    for (const char* bad : {"12345", "1234567", "abcdef", "12 456"})
        EXPECT_FALSE(load({"--http-port", "8080"}, {{"DUSKWARD_SCORE_SECRET_KEY", bad}}).errors.empty()) << bad;
    // Six digits, so it is the value and not the form that gets it refused.
    EXPECT_FALSE(load({"--http-port", "8080"}, {{"DUSKWARD_SCORE_SECRET_KEY", "000000"}}).errors.empty());

    const auto local = load({"--http-port", "8080", "--allow-default-secret"});
    EXPECT_TRUE(local.errors.empty());
    EXPECT_EQ(local.config.secretKey, "000000");
    EXPECT_FALSE(local.warnings.empty());

    const auto good = load({"--http-port", "8080"}, kSecretEnv);
    EXPECT_TRUE(good.errors.empty());
    EXPECT_EQ(good.config.secretKey, "135790");
    // The same value was fine from the environment, so here the place is what is refused.
    const auto onCommandLine = load({"--http-port", "8080", "--secret-key", "135790"});
    ASSERT_FALSE(onCommandLine.errors.empty());
    EXPECT_EQ(onCommandLine.errors[0].find("135790"), std::string::npos) << "an error never repeats the secret";
}

TEST(ServerConfig, FileThenEnvironmentThenCommandLine) {
    svtest::ScratchDir d;
    const std::string file = d.path("server.conf");
    // The temporary stream closes at the end of the statement, so the file is complete before load
    // reads it.
    std::ofstream(file) << "# comment\nhttp_port = 1001\nthreads = 3\ncors_origins = https://a.example, https://b.example\n"
                           "secret_key = 112233\n";
    auto r = load({"--config", file});
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.config.httpPort, 1001);
    EXPECT_EQ(r.config.threads, 3);
    EXPECT_EQ(r.config.corsOrigins, (std::vector<std::string>{"https://a.example", "https://b.example"}));
    EXPECT_EQ(r.config.secretKey, "112233");

    r = load({"--config", file}, {{"DUSKWARD_SCORE_HTTP_PORT", "1002"}, {"DUSKWARD_SCORE_THREADS", "5"}});
    EXPECT_EQ(r.config.httpPort, 1002);
    r = load({"--config", file, "--http-port=1003"}, {{"DUSKWARD_SCORE_HTTP_PORT", "1002"}});
    EXPECT_EQ(r.config.httpPort, 1003);

    std::ofstream(file) << "http_port = 1001\nportt = 5\nthreads = many\n";
    r = load({"--config", file}, kSecretEnv);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_NE(r.errors[0].find("server.conf:2"), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[1].find("server.conf:3"), std::string::npos) << r.errors[1];
}

TEST(ServerConfig, PlainHttpStaysOnLoopbackUnlessAsked) {
    EXPECT_TRUE(load({"--http-port", "8080", "--http-host", "127.0.0.5"}, kSecretEnv).errors.empty());
    EXPECT_FALSE(load({"--http-port", "8080", "--http-host", "0.0.0.0"}, kSecretEnv).errors.empty());
    EXPECT_TRUE(load({"--http-port", "8080", "--http-host", "0.0.0.0", "--http-public"}, kSecretEnv).errors.empty());
    EXPECT_FALSE(load({}, kSecretEnv).errors.empty()) << "neither TLS nor plain HTTP";
    EXPECT_FALSE(load({"--cert", "c.pem"}, kSecretEnv).errors.empty()) << "a certificate without its key";
    EXPECT_FALSE(load({"--http-port", "8080", "--bogus"}, kSecretEnv).errors.empty());
}

TEST(ServerConfig, TheCommandLineRefusesWhatItCannotTake) {
    struct Case { std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        {{"--http-port", "8080", "--bogus"}, "unknown option '--bogus'"},
        {{"--http-port", "8080", "--backlog"}, "--backlog needs a value"},
        {{"--http-port", "8080", "--threads", "many"}, "--threads: threads must be a whole number from 0 to 256"},
        {{"--http-port", "8080", "--port=80x"}, "--port: port must be a port number from 0 to 65535"},
        {{"--http-port", "8080", "--trust-proxy=maybe"}, "--trust-proxy: trust_proxy must be 1, 0, true, false"},
        {{"--http-port", "8080", "--version=2"}, "--version takes no value"},
        {{"--http-port", "8080", "--database-password", "hunter2"}, "--database-password: the secret is not taken"},
        {{"--http-port", "8080", "--secret_key=135790"}, "--secret_key: the secret is not taken"},
        {{"--http-port", "8080", "--config"}, "--config needs a value"},
    };
    for (const Case& c : cases) {
        const auto r = load(c.args, kSecretEnv);
        ASSERT_EQ(r.errors.size(), 1u) << c.says;
        EXPECT_EQ(r.errors[0].rfind(c.says, 0), 0u) << r.errors[0];
        for (const char* secret : {"hunter2", "135790"})
            EXPECT_EQ(r.errors[0].find(secret), std::string::npos) << "an error never repeats a secret";
    }
    // Each refusal is reported, not only the first.
    EXPECT_EQ(load({"--http-port", "8080", "--threads", "x", "--backlog", "1", "--nope"}, kSecretEnv).errors.size(), 3u);
}

TEST(ServerConfig, FlagsTakeEitherFormAndLeaveTheModerationWords) {
    const auto r = load({"--http_port=8080", "--trust-proxy", "--http-public=off", "--threads", "2", "moderate", "list",
                         "5"},
                        kSecretEnv);
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.config.httpPort, 8080);
    EXPECT_TRUE(r.config.trustProxy);
    EXPECT_FALSE(r.config.httpPublic);
    EXPECT_EQ(r.config.threads, 2);
    EXPECT_EQ(r.rest, (std::vector<std::string>{"moderate", "list", "5"}));
    const std::string help = ss::helpText();
    EXPECT_NE(help.find("  --max-connections-per-address N  open connections per client address"), std::string::npos);
    EXPECT_NE(help.find("  (secret_key)                     the six-digit secret"), std::string::npos);
    EXPECT_NE(help.find("  --http-public                    allow the plain HTTP"), std::string::npos);
}

TEST(ServerConfig, TheSettingsFileIsAJsonObjectOfTextsAndTheOlderFormStillReads) {
    svtest::ScratchDir d;
    const std::string file = d.path("server.json");
    std::ofstream(file) << "\xEF\xBB\xBF" R"({"http_port": "1001", "threads": "3", "secret_key": "112233",
                              "cors_origins": "https://a.example"})";
    auto r = load({"--config", file});
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_TRUE(r.warnings.empty() || r.warnings[0].find("older") == std::string::npos);
    EXPECT_EQ(r.config.httpPort, 1001);
    EXPECT_EQ(r.config.threads, 3);
    EXPECT_EQ(r.config.secretKey, "112233");

    std::ofstream(file) << R"({"http_port": 1001, "portt": "5", "threads": "many"})";
    r = load({"--config=" + file, "--http-port", "8080"}, kSecretEnv);
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_NE(r.errors[0].find("http_port must be text"), std::string::npos) << r.errors[0];
    EXPECT_NE(r.errors[1].find("not a setting: portt"), std::string::npos) << r.errors[1];
    EXPECT_NE(r.errors[2].find("threads must be"), std::string::npos) << r.errors[2];
    std::ofstream(file) << "{\"http_port\": ";
    EXPECT_NE(load({"--config", file}, kSecretEnv).errors.at(0).find("not a JSON object"), std::string::npos);

    std::ofstream(file) << "http_port = 1001\n";
    r = load({"--config", file}, kSecretEnv);
    ASSERT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.config.httpPort, 1001);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("older \"name = value\" form"), std::string::npos) << r.warnings[0];
}
