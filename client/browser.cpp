/*
 * Checks that a text is a well-formed http or https address and hands it to the web browser. Every
 * byte is checked first, then scheme, host and port are cut out and checked in turn. On the
 * desktop a twice-forked child runs the opener program, and a pipe tells the game whether that
 * program started; under Emscripten the page opens in a new tab. A refused address or a failed
 * start ends in a warning, and only what gets past both is counted and recorded as opened.
 */
#include "client/browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dw::client {

namespace {

// Plain ranges, so the locale has no say as it would with the C library's tests.
bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters an address may hold as it stands: unreserved, reserved and '%'.
bool addressCharacter(unsigned char c) {
    if (isAlnum(c)) return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
    // separately.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

// Only the first text is folded, so the second must be given in lower case.
bool lowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(a[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

}  // namespace

// The reason is written only on refusal and may be null; on success it is left as it was.
bool isOpenableWebAddress(std::string_view url, std::string* why) {
    auto fail = [&](const char* m) {
        if (why) *why = m;
        return false;
    };
    if (url.empty()) return fail("the address is empty");
    if (url.size() > 4096) return fail("the address is too long");
    for (size_t i = 0; i < url.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could be negative and pass for control characters.
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == ' ') return fail("the address holds a space");
        if (c < 0x20 || c == 0x7f) return fail("the address holds a control character");
        if (c >= 0x80) return fail("the address holds a byte that is not ASCII (percent-encode it)");
        if (!addressCharacter(c)) return fail("the address holds a character no address may hold");
        // Both digits must lie inside the text: an address ending in "%4" is refused, one ending
        // in "%2F" passes.
        if (c == '%' && (i + 2 >= url.size() || !isHex(static_cast<unsigned char>(url[i + 1])) ||
                         !isHex(static_cast<unsigned char>(url[i + 2]))))
            return fail("the address holds a '%' not followed by two hex digits");
    }
    // The first colon ends the scheme, so "localhost:8080/x" has the scheme "localhost" and is
    // refused.
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return fail("the address has no scheme");
    std::string_view scheme = url.substr(0, colon);
    if (!lowerEquals(scheme, "http") && !lowerEquals(scheme, "https"))
        return fail("the address is not an http:// or https:// address");
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return fail("the address has no host");
    rest.remove_prefix(2);
    // The host part ends at the first slash, question mark or hash, so an '@' later in the path or
    // query is allowed.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return fail("the address names a user before its host");

    std::string_view host, port;
    bool hasPort = false;
    // An IPv6 host has colons of its own, hence the brackets: "[::1]:8080" gives host "::1" and
    // port "8080". Only its characters are checked, not its grouping.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("the address's host is not a valid IPv6 address");
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (host.empty()) return fail("the address has no host");
        for (unsigned char c : host)
            if (!isHex(c) && c != ':' && c != '.') return fail("the address's host is not a valid IPv6 address");
        if (!after.empty()) {
            if (after.front() != ':') return fail("the address's host is not a valid IPv6 address");
            hasPort = true;
            port = after.substr(1);
        }
    } else {
        // Without a colon the whole part is the host. With two, as in "a:1:2", the port becomes
        // "1:2" and fails the digit check.
        size_t p = authority.find(':');
        host = authority.substr(0, p);
        if (p != std::string_view::npos) {
            hasPort = true;
            port = authority.substr(p + 1);
        }
        if (host.empty()) return fail("the address has no host");
        if (host.front() == '.' || host.front() == '-') return fail("the address's host name is not valid");
        for (unsigned char c : host)
            if (!isAlnum(c) && c != '-' && c != '.' && c != '_') return fail("the address's host name is not valid");
    }
    if (hasPort) {
        // A colon with nothing after it is refused. Five digits at most keep the value below
        // 100000, so the sum cannot overflow.
        if (port.empty() || port.size() > 5) return fail("the address's port is not a number from 1 to 65535");
        long value = 0;
        for (unsigned char c : port) {
            if (c < '0' || c > '9') return fail("the address's port is not a number from 1 to 65535");
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return fail("the address's port is not a number from 1 to 65535");
    }
    return true;
}

// Waits until the opener has started or failed to, not until it finishes.
void DesktopBrowser::open(const std::string& url) {
    std::string why;
    // The address itself is not repeated when refused: it may hold anything.
    if (!isOpenableWebAddress(url, &why)) {
        log_.warning("the web page is not opened: " + why);
        return;
    }
#ifdef __EMSCRIPTEN__
    // In a browser: a new tab, which cannot reach back into the game's page
    // (with noopener the browser tells nothing, not even a blocked pop-up).
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
#else
    // The address is one argument and no shell reads it, so '&' or ';' in it has no special
    // meaning. The pointers in argv lead into args, which must stay unchanged until the exec.
    std::vector<std::string> args{program, url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The exec's outcome comes back through a pipe that closes on a successful
    // exec; the middle child exits at once so the browser is nobody's zombie.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        log_.warning(std::string("the web page is not opened: ") + std::strerror(errno));
        return;
    }
    pid_t middle = ::fork();
    if (middle == 0) {
        pid_t opener = ::fork();
        if (opener == 0) {
            ::setsid();
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                // If a standard stream was closed, null may itself be 0, 1 or 2 and has to stay
                // open.
                if (null > 2) ::close(null);
            }
            ::execvp(argv[0], argv.data());
            // Saved at once, since later calls may change errno. Leaving by _exit keeps the child
            // from running the game's exit handlers or flushing its copied output buffers.
            int err = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        // A failed second fork reports through the same pipe as a failed exec.
        if (opener < 0) {
            int err = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    if (middle < 0) {
        int err = errno;
        ::close(report[0]);
        log_.warning(std::string("the web page is not opened: ") + std::strerror(err));
        return;
    }
    // Collects the middle child; a signal may interrupt the wait, which is then repeated.
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    // Returns the error number, or 0 bytes once every write end is closed. The parent's own end
    // had to be closed first, or this would wait forever after a successful exec.
    do n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        if (err == ENOENT) log_.warning("the web page is not opened: " + program + " is not installed");
        else log_.warning("the web page is not opened: " + program + ": " + std::strerror(err));
        return;
    }
#endif
    // Counts a started opener, or a tab asked for; whether the page appeared is not known here.
    ++launched_;
    opened.push_back(url);
    log_.info("opening " + url + " in the web browser");
}

}  // namespace dw::client
