// Fuzzes the settings file: whatever it holds, every setting ends up at its
// default or at a value the game can use, the warnings are plain single lines,
// and the secret is never repeated in them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/services/web.h"
#include "fuzz/fuzz_checks.h"
#include "apps/host/configuration.h"

using fuzzcheck::check;
namespace ss = dw::scoresettings;

namespace {

// In memory when the machine has it: a file rewritten on disk each run is slow.
const std::filesystem::path& settingsFile() {
    // Chosen once per process; the process id in the name keeps fuzzers running side by side from
    // overwriting each other's file.
    static const std::filesystem::path p =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("duskward-settings-fuzz-" + std::to_string(::getpid()) + ".json");
    // A static initializer, so the handler is registered once however often this is called. It is
    // registered after p is built and therefore runs before p is destroyed.
    static const bool removedAtExit = std::atexit([] { std::filesystem::remove(p); }) == 0;
    (void)removedAtExit;
    return p;
}

// Moves on by one character after a hit, so overlapping matches count too: "11" occurs twice in
// "111".
size_t occurrences(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // The enclosing block closes the stream, so the text is flushed before the load opens the
        // file. Truncating removes the tail of a longer previous input.
        std::ofstream out(settingsFile(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The machine's own environment stays out of it.
    const auto noEnv = [](const char*) -> const char* { return nullptr; };
    const dw::Configuration c = dw::Configuration::load(settingsFile(), noEnv);

    // With exceptions off, malformed text gives a discarded value. Text such as "[1]" parses but
    // is no object, so fileRead() must be false for it as well.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    const bool isObject = !doc.is_discarded() && doc.is_object();
    check(c.fileRead() == isObject, "the file counts as read exactly when it is a JSON object");

    for (const auto& s : dw::Configuration::settings()) {
        const std::string& v = c.get(s.name);
        // A value equal to the default proves nothing about where it came from, so only the others
        // are traced to the file.
        if (v == s.fallback) continue;
        check(isObject && doc.contains(s.name) && doc[s.name].is_string() && doc[s.name].get<std::string>() == v,
              "a value other than the default comes from the file");
        const std::string name = s.name;
        if (name == ss::kSecretKey) check(ss::isSecretKey(v), "the secret is six digits");
        if (name == ss::kSocialSignIn) check(v == "0" || v == "1", "sign-in is 0 or 1");
        if (name == ss::kServerUrl) {
            dw::WebAddress a;
            check(dw::parseWebAddress(v, a) && v.back() != '/', "the server address parses");
        }
    }
    check(c.values().size() == dw::Configuration::settings().size(), "only the settings there are have values");

    const dw::HttpsOptions o = c.httpsOptions();
    check(o.readTimeout >= ss::kMinTimeout && o.readTimeout <= ss::kMaxTimeout, "the read timeout is in range");
    check(o.connectTimeout > 0 && o.connectTimeout <= o.readTimeout, "the connect timeout is in range");

    const std::string& secret = c.get(ss::kSecretKey);
    // The search for a leak means something only when the digits have a single source. If they
    // also stand elsewhere in the text, say in an unknown name, or in the file's path through the
    // process id, a warning could hold them without repeating the setting.
    const bool secretOnce = secret != ss::kDefaultSecretKey && occurrences(text, secret) == 1 &&
                            settingsFile().string().find(secret) == std::string::npos;
    for (const auto& w : c.warnings()) {
        check(fuzzcheck::printableLine(w), "a warning is one plain line");
        if (secretOnce) check(w.find(secret) == std::string::npos, "no warning shows the secret");
    }
    // One warning is enough for this check, however many unknown names the object holds.
    if (isObject)
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!c.values().count(it.key())) check(!c.warnings().empty(), "an unknown name is warned about");
    return 0;
}
