// duskward-driver: plays the game headless. Reads one JSON command per line on
// stdin (or from --script FILE) and answers each with one JSON line on stdout.
// SIGTERM or SIGINT ends it after the answer in progress, with the save written.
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
#include "apps/host/configuration.h"

namespace {

const char* kFlags =
    "usage: duskward-driver [options]\n"
    "  --scene NAME     load this scene first\n"
    "  --frames N       step N frames after loading, print the state and exit\n"
    "  --seed N         seed of the shared random generator (default 1)\n"
    "  --dt SECONDS     fixed frame time (default 1/60)\n"
    "  --store PATH     save file (default: $DUSKWARD_STORE, else an in-memory store that is not kept)\n"
    "  --content DIR    content folder (default: the built-in one)\n"
    "  --script FILE    read commands from FILE instead of stdin\n"
    "  --autoplay       let the autoplay controller play the hero\n"
    "  --log            echo the game's log to stderr\n"
    "  --readable       matches told in words (each wave, then the outcome); other answers only when they fail\n"
    "  --help           this text\n"
    "Commands, one JSON object per line (e.g. {\"cmd\":\"step\",\"frames\":600}), each answered\n"
    "by one line {\"ok\":true,...} or {\"ok\":false,\"error\":\"...\"}; a blank or '#' line answers\n"
    "{\"ok\":true}:\n";

// Lines of a file descriptor. A stop signal ends the wait for the next line.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    bool next(std::string& line) {
        for (;;) {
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
            if (n > 0) buffer_.append(chunk, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) eof_ = true;
        }
        // The last line may lack its newline.
        if (buffer_.empty() || dw::Host::stopRequested()) return false;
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
        pollfd fds[2] = {{fd_, POLLIN, 0}, {dw::stopsignal::wakeFd(), POLLIN, 0}};
        for (;;) {
            const int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
            if (dw::Host::stopRequested()) return false;
            if (r > 0 || (r < 0 && errno != EINTR)) return true;
        }
    }
    int fd_;
    std::string buffer_;
    size_t scanned_ = 0;
    bool eof_ = false;
};

bool readableAnswers = false;
uint64_t seedGiven = 1;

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
    dw::stopsignal::install();
    // A closed output ends the session with the save written, instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    dw::DriverOptions options;
    std::string scene, script;
    long long frames = -1;
    bool autoplay = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "duskward-driver: %s needs a value (see --help)\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                std::fputs(kFlags, stdout);
                std::fputs(dw::Driver::commandHelp().c_str(), stdout);
                return 0;
            } else if (a == "--scene") scene = value("--scene");
            else if (a == "--frames") frames = std::stoll(value("--frames"));
            else if (a == "--seed") options.seed = std::stoull(value("--seed"));
            else if (a == "--dt") options.frameTime = std::stof(value("--dt"));
            else if (a == "--store") options.storePath = value("--store");
            else if (a == "--content") options.contentDir = value("--content");
            else if (a == "--script") script = value("--script");
            else if (a == "--autoplay") autoplay = true;
            else if (a == "--log") options.echoLog = true;
            else if (a == "--readable") readableAnswers = true;
            else {
                std::fprintf(stderr, "duskward-driver: unknown option '%s' (see --help)\n", a.c_str());
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "duskward-driver: bad value for %s\n", a.c_str());
            return 2;
        }
    }
    if (frames < -1 || frames > dw::kMaxDriverCount) {
        std::fprintf(stderr, "duskward-driver: --frames must be from 0 to %lld\n", dw::kMaxDriverCount);
        return 2;
    }
    if (!(options.frameTime > 0 && options.frameTime <= 1)) {
        std::fprintf(stderr, "duskward-driver: --dt must be a number of seconds in (0, 1]\n");
        return 2;
    }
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
            const auto cmd = nlohmann::json::parse(line, nullptr, false);
            ok &= printAnswer(driver.handleText(line), cmd.is_object() ? cmd : nlohmann::json());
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
