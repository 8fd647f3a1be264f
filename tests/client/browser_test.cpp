// The desktop browser opens only plain web addresses, without a shell, and a
// missing opener costs one log line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "client/browser.h"

namespace dw::client {
namespace {

// Each row goes through isOpenableWebAddress alone, so nothing is started here. The last accepted
// row keeps a quote and parentheses in the path, and the port rows sit just outside 1 to 65535 at
// both ends.
TEST(DesktopBrowser, OpensOnlyPlainWebAddresses) {
    // The address is a std::string because one row holds a NUL byte. Its explicit length of 26
    // covers the 25 characters up to the last slash plus the NUL; a bare literal would end before
    // the NUL and become an acceptable address.
    struct Case { std::string url; bool ok; };
    const Case cases[] = {
        {"https://duskward.example/store", true},
        {"http://duskward.example", true},
        {"HTTPS://Duskward.Example:8443/store?item=hero%201&ref=menu#top", true},
        {"https://127.0.0.1:8443/", true},
        {"https://[::1]:8443/store", true},
        {"https://shop.example/it's(1)", true},
        {"", false},
        {"duskward.example/store", false},                 // no scheme
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://duskward.example/", false},
        {"https:duskward.example", false},                 // no "//", no host
        {"https:///store", false},                          // empty host
        {"https://:8443/", false},
        {"https://user:pw@evil.example/", false},          // a user name disguising the host
        {"https://good.example@evil.example/", false},
        {"https://duskward.example/a b", false},           // space
        {"https://duskward.example/\n--new-window", false},  // control characters
        {"https://duskward.example/\t", false},
        {std::string("https://duskward.example/\0x", 26), false},
        {"https://duskward.example/\x7f", false},
        {"https://duskward.example/caf\xc3\xa9", false},   // raw UTF-8: percent-encode it
        {"https://duskward.example/\"quoted\"", false},
        {"https://duskward.example/a|b", false},
        {"https://duskward.example/$(reboot)`x`", false},  // backquote is no address character
        {"https://duskward.example/%zz", false},
        {"https://duskward.example/%4", false},
        {"https://duskward.example:0/", false},
        {"https://duskward.example:65536/", false},
        {"https://duskward.example:80a/", false},
        {"https://duskward.example:/", false},
        {"https://-rf/", false},
        {"https://[::1/", false},
        {"https://[zz]/", false},
        {"https://a_b.example\\evil/", false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // below.
        std::string why;
        EXPECT_EQ(isOpenableWebAddress(c.url, &why), c.ok) << c.url << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.url;
        }
    }
}

TEST(DesktopBrowser, RefusedAddressesAndMissingOpenersCostOneLogLineAndStartNothing) {
    Log log;
    DesktopBrowser browser(log);
    // The first address is refused before this name matters. The second passes the address check
    // and so reaches the missing program.
    browser.program = "duskward-no-such-opener";
    browser.open("https://duskward.example/\n--evil");
    // The count after the second open() is again one, which holds only if take() also empties the
    // log.
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("control character"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("evil"), std::string::npos) << "a refused address is not repeated";

    browser.open("https://duskward.example/store");
    lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("duskward-no-such-opener is not installed"), std::string::npos) << lines[0];
    EXPECT_EQ(browser.launched(), 0);
    EXPECT_TRUE(browser.opened.empty());
}

// The opener gets the address as its one argument, untouched by any shell, and
// runs on after open() returned: it only goes on once the test, after open(),
// says so (it gives up after 20 s, and then reports that instead).
TEST(DesktopBrowser, StartsTheOpenerWithTheAddressAsOneArgumentAndDoesNotWait) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("dw-browser-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path script = dir / "opener";
    {
        // The block closes the stream before the script is started; Linux can refuse to execute a
        // file that is still open for writing. The script writes its argument count and first
        // argument to arg.tmp and then renames it, so the polling loop below cannot read half an
        // answer.
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "n=0\n"
               "while [ ! -e '" << (dir / "go").string() << "' ]; do\n"
               "  n=$((n+1)); if [ $n -gt 400 ]; then printf timeout > '" << (dir / "arg").string() << "'; exit 1; fi\n"
               "  sleep 0.05\n"
               "done\n"
               "printf '%s|%s' \"$#\" \"$1\" > '" << (dir / "arg.tmp").string() << "'\n"
               "mv '" << (dir / "arg.tmp").string() << "' '" << (dir / "arg").string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);

    Log log;
    DesktopBrowser browser(log);
    browser.program = script.string();
    // A shell would split this at the semicolon and ampersand and run the part in $( ), so an
    // unchanged copy in the script's output shows that no shell parsed it.
    const std::string url = "https://duskward.example/a;b&c=$(id)'x'*";
    browser.open(url);
    EXPECT_EQ(browser.launched(), 1);
    // Created only after open() returned. Had open() waited for the script, the script would have
    // given up and written "timeout" instead.
    std::ofstream(dir / "go") << "";
    std::string got;
    // 500 polls of 50 ms are 25 s, longer than the script's own 20 s, so its "timeout" is still
    // read and shown in the failure. While arg does not exist, getline leaves got empty and the
    // loop goes on.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(dir / "arg");
        std::getline(in, got);
    }
    EXPECT_EQ(got, "1|" + url);
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(url), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace dw::client
