#pragma once
// Debug log helpers: formatted messages ("{0}", "{1}" ... filled from the
// arguments), a numbered line, a throttled line (one call in 60), warnings,
// errors and assertions. No game script calls them; they are for debugging.
//
// Lines go to the log given to D::attach (the engine's log: the host attaches
// its engine as it starts), or to stderr when none is attached; never to standard
// output, which is the driver's answer channel. `assert` is spelled in parentheses, `(D::assert)(ok)`, so
// that the standard assert macro never touches it.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dw {
class Engine;
}

namespace dw::game {

class D {
public:
    D() = delete;

    static int32_t cnt;  // shared by logx and logxx; 0 at start, never reset
    // True when running inside a development environment: logx then writes to
    // the debug log instead of the plain output, and failed asserts pause.
    static bool developmentEnvironment;

    // Where the debug log goes (nullptr: stderr). The engine also serves pauses.
    static void attach(dw::Engine* engine);
    static dw::Engine* attached();

    template <class... A> static void log(std::string_view format, const A&... paramList) {
        write(0, compose(format, paramList...));
    }
    template <class... A> static void logx(std::string_view format, const A&... paramList) {
        std::string line = std::to_string(cnt) + " " + compose(format, paramList...);
        if (developmentEnvironment) write(0, line);
        else standardOutput(line);
        ++cnt;
    }
    template <class... A> static void logxx(std::string_view format, const A&... paramList) {
        if (cnt % 60 == 0) write(0, std::to_string(cnt) + " " + compose(format, paramList...));
        ++cnt;
    }
    template <class... A> static void warn(std::string_view format, const A&... paramList) {
        write(1, compose(format, paramList...));
    }
    template <class... A> static void error(std::string_view format, const A&... paramList) {
        write(2, compose(format, paramList...));
    }
    static void (assert)(bool condition);
    static void (assert)(bool condition, const std::string& assertString);
    static void (assert)(bool condition, const std::string& assertString, bool pauseOnFail);

    // Lines logx wrote outside a development environment: the plain output,
    // which is the game's log too (kept for tests as well).
    static std::vector<std::string>& standardOutputLines();

private:
    template <class T> static std::string text(const T& v) {
        if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
        else if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string(std::string_view(v));
        else {
            std::ostringstream o;
            o << v;
            return o.str();
        }
    }
    template <class... A> static std::string compose(std::string_view format, const A&... args) {
        return composeList(format, std::vector<std::string>{text(args)...});
    }
    static std::string composeList(std::string_view format, const std::vector<std::string>& args);
    static void write(int level, const std::string& line);  // 0 info, 1 warning, 2 error
    static void standardOutput(const std::string& line);
};

}  // namespace dw::game
