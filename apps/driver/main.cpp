// duskward-driver: plays the game headless. Reads one JSON command per line on
// stdin (or from --script FILE) and answers each with one JSON line on stdout.
// SIGTERM, SIGINT, SIGHUP or SIGQUIT ends it after the answer in progress, with the save written.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "apps/driver/driver.h"
#include "apps/driver/readable.h"
#include "apps/host/stop_signal.h"
#include "base/command_line.h"
#include "apps/host/configuration.h"

namespace {

const char* kCommandsIntro =
    "Commands, one JSON object per line (e.g. {\"cmd\":\"step\",\"frames\":600}), each answered\n"
    "by one line {\"ok\":true,...} or {\"ok\":false,\"error\":\"...\"}; a blank or '#' line answers\n"
    "{\"ok\":true}:\n";

// Lines of a file descriptor. A stop signal ends the wait for the next line.
class LineReader {
public:
    // The descriptor is borrowed: the reader never closes it.
    explicit LineReader(int fd) : fd_(fd) {}
    // Gives the next line without its newline, or false when there is none left. One read may
    // bring many lines or part of one, so the surplus stays in buffer_ for later calls.
    bool next(std::string& line) {
        for (;;) {
            // The search resumes where the last one stopped, so a long line arriving in pieces is
            // not scanned again. With "ab" buffered, scanned_ is 2; once "c\n" arrives the newline
            // is found at 3 and the line is "abc".
            if (auto nl = buffer_.find('\n', scanned_); nl != std::string::npos) {
                line.assign(buffer_, 0, nl);
                buffer_.erase(0, nl + 1);
                scanned_ = 0;
                return true;
            }
            scanned_ = buffer_.size();
            if (eof_ || dw::Host::stopRequested()) break;
            if (!waitForInput()) break;
            char chunk[65536];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            // An interrupted or not-ready read leaves eof_ unset and the loop tries again. Other
            // errors count as the end of the input, so a broken descriptor cannot keep the loop
            // spinning.
            if (n > 0) buffer_.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) eof_ = true;
        }
        // The last line may lack its newline.
        if (buffer_.empty() || dw::Host::stopRequested()) return false;
        // The swap puts the caller's old text into buffer_, hence the clear on the next line.
        line.swap(buffer_);
        buffer_.clear();
        scanned_ = 0;
        return true;
    }

private:
    // False once a stop signal came. Input that cannot be polled is read as it is.
    bool waitForInput() {
#ifdef __EMSCRIPTEN__
        // No signals in wasm, and node's files cannot be polled: the read waits.
        return !dw::Host::stopRequested();
#endif
        // The second descriptor lets a stop signal end a wait that has no timeout. When it is
        // negative, a count of 1 leaves it out.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {dw::stopsignal::wakeFd(), POLLIN, 0}};
        for (;;) {
            const int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
            // Tested before the result of poll, so a stop wins even when input is ready too.
            if (dw::Host::stopRequested()) return false;
            // A poll that fails for a reason other than an interruption still answers true: the
            // read that follows then meets the error and decides.
            if (r > 0 || (r < 0 && errno != EINTR)) return true;
        }
    }
    int fd_;
    std::string buffer_;
    size_t scanned_ = 0;
    bool eof_ = false;
};

// Set while main reads the options, before the first answer is printed.
bool readableAnswers = false;
// The seed named in a match summary when the command itself carries none.
uint64_t seedGiven = 1;

// Prints one answer and returns its "ok", with a missing one counted as false. The flush lets a
// program at the other end of a pipe read each answer before it sends the next command. An answer
// with no words prints nothing, but its result still counts.
bool printAnswer(const nlohmann::json& a, const nlohmann::json& command = nullptr) {
    if (!readableAnswers) {
        std::cout << dw::Driver::dump(a) << '\n' << std::flush;
    } else if (const std::string words = dw::readable::answer(command, a, seedGiven); !words.empty()) {
        std::cout << words << '\n' << std::flush;
    }
    return a.value("ok", false);
}

// Whoever reads the answers has gone (a closed pipe): nothing more can be said.
bool readerGone() { return !std::cout; }

}  // namespace

int main(int argc, char** argv) {
    // Also ignores SIGPIPE: a closed output ends the session with the save written.
    dw::stopsignal::install();
    dw::DriverOptions options;
    std::string scene, script;
    long long frames = -1;
    bool autoplay = false, echoLog = false;
    dw::CommandLine line("usage: duskward-driver [options]");
    line.text("--scene", "NAME", "load this scene first", scene)
        .whole("--frames", "N", "step N frames after loading, print the state and exit", 0,
               static_cast<uint64_t>(dw::kMaxDriverCount), [&](uint64_t n) { frames = static_cast<long long>(n); })
        .whole("--seed", "N", "seed of the shared random generator (default 1)", 0, UINT64_MAX,
               [&](uint64_t n) { options.seed = n; })
        .number("--dt", "SECONDS", "fixed frame time (default 1/60), 0.0001 to 1", options.frameTime,
                0.0001, 1.0)
        .text("--store", "PATH", "save file (default: $DUSKWARD_STORE, else an in-memory store that is not kept)",
              options.storePath)
        .text("--content", "DIR", "content folder (default: the built-in one)", options.contentDir)
        .texts("--scenes", "DIR", "also read scenes from DIR, after the content's own (the tests' scenes)",
               options.sceneDirs)
        .text("--script", "FILE", "read commands from FILE instead of stdin", script)
        .flag("--autoplay", "let the autoplay controller play the hero", autoplay)
        .flag("--log", "echo the game's log to stderr", echoLog)
        .flag("--readable", "matches told in words (each wave, then the outcome); other answers only when they fail",
              readableAnswers);
    if (std::string error; !line.parse(argc, argv, error)) {
        std::fprintf(stderr, "duskward-driver: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (line.helpAsked()) {
        std::fputs(line.help().c_str(), stdout);
        std::fputs(kCommandsIntro, stdout);
        std::fputs(dw::Driver::commandHelp().c_str(), stdout);
        return 0;
    }
    options.echoLog = echoLog;
    if (options.storePath.empty()) options.storePath = dw::Configuration::load().storePath();

    int fd = STDIN_FILENO;
    if (!script.empty() && (fd = ::open(script.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        std::fprintf(stderr, "duskward-driver: cannot read %s: %s\n", script.c_str(), std::strerror(errno));
        return 2;
    }

    dw::Driver driver(options);
    if (std::string problem = driver.saveProblem(); !problem.empty()) {
        std::fprintf(stderr, "duskward-driver: %s\n", problem.c_str());
        return 1;
    }
    driver.readable = readableAnswers;
    seedGiven = options.seed;
    // Adverts headless are log lines; readiness follows the "ads_ready" setting.
    driver.host().installHeadlessAds();
    bool ok = true;
    if (autoplay) ok &= printAnswer(driver.handle({{"cmd", "autoplay"}, {"on", true}}));
    if (!scene.empty()) ok &= printAnswer(driver.handle({{"cmd", "load"}, {"scene", scene}}));
    if (frames >= 0) {
        if (ok) ok &= printAnswer(driver.handle({{"cmd", "step"}, {"frames", frames}}));
        printAnswer(driver.handle({{"cmd", "state"}}));
        for (auto& line : driver.engine().log().take()) std::fprintf(stderr, "%s\n", line.c_str());
    } else {
        LineReader in(fd);
        std::string line;
        while (!driver.quitRequested() && !readerGone() && in.next(line)) {
            if (!readableAnswers) {
                ok &= printAnswer(driver.handleText(line));
                continue;
            }
            // The command as read, for its summary (a line that is no JSON object answers an error).
            // Never copied: a copy walks the whole tree, one call per level of nesting.
            auto cmd = nlohmann::json::parse(line, nullptr, false);
            if (!cmd.is_object()) cmd = nullptr;
            ok &= printAnswer(driver.handleText(line), cmd);
        }
    }
    const bool saved = driver.host().save();
    if (const int sig = dw::Host::stopSignal()) {
        std::fprintf(stderr, "duskward-driver: stopped by %s%s\n", dw::stopsignal::name(sig),
                     saved ? "; the save is written" : "; the save could not be written");
        return 128 + sig;
    }
    if (!saved || readerGone()) return 1;
    return frames >= 0 || !script.empty() ? (ok ? 0 : 1) : 0;
}
