#pragma once
// The apps' one command-line parser: each flag is written once, with its help
// line, and its value is checked as it is read, so --help and the parser never
// disagree and every refusal names the flag. Standard C++ only, so the score
// server, which stands on nothing of the game, reads its flags with it too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dw {

class CommandLine {
public:
    // `usage`: what the help says before the flags ("usage: duskward [options]").
    explicit CommandLine(std::string usage) : usage_(std::move(usage)) {}

    // A flag without a value: sets `target` to `value`.
    CommandLine& flag(const char* name, const char* help, bool& target, bool value = true);
    CommandLine& text(const char* name, const char* valueName, const char* help, std::string& target);
    // A flag that may come again: each value is added.
    CommandLine& texts(const char* name, const char* valueName, const char* help, std::vector<std::string>& target);
    // A decimal number from `lo` to `hi` (NaN and trailing text are no number).
    CommandLine& number(const char* name, const char* valueName, const char* help, double lo, double hi,
                        std::function<void(double)> set);
    template <class N>
    CommandLine& number(const char* name, const char* valueName, const char* help, N& target, double lo, double hi) {
        return number(name, valueName, help, lo, hi, [&target](double v) { target = static_cast<N>(v); });
    }

    // A whole number from `lo` to `hi`, read exactly (a seed keeps all 64 bits).
    CommandLine& whole(const char* name, const char* valueName, const char* help, uint64_t lo, uint64_t hi,
                       std::function<void(uint64_t)> set);

    // A value of a shape of its own: `take` returns "" or what is wrong with it.
    CommandLine& custom(const char* name, const char* valueName, const char* help,
                        std::function<std::string(const std::string&)> take);
    // A switch that may also be given a value as --name=VALUE; bare, `take`
    // gets `bare`.
    CommandLine& toggle(const char* name, const char* help, std::function<std::string(const std::string&)> take,
                        std::string bare = "1");
    // A flag that is known but never taken here, with why (a secret would show
    // in the process list). `shown` is how the help lists it.
    CommandLine& refused(const char* name, const char* shown, const char* help, std::string why);

    // Words that are no flag (not starting with "--") go to `target` instead of
    // being refused.
    CommandLine& positional(std::vector<std::string>& target);
    // Flag names also match with '_' for '-' (--http_port for --http-port).
    CommandLine& underscoresAsDashes() {
        underscores_ = true;
        return *this;
    }

    // Reads argv[1..]; false with a message naming the flag ("--frames needs a
    // value", "unknown option '--jump'"). --help and -h are always known, and
    // --name=VALUE is the same as --name VALUE.
    bool parse(int argc, char** argv, std::string& error);
    // Reads every argument (no program name), going on past a refusal: each
    // one's message is added to `errors`. True when there was none.
    bool parse(const std::vector<std::string>& args, std::vector<std::string>& errors);
    bool helpAsked() const { return help_; }
    // The usage and every flag with its help, aligned.
    std::string help() const;

private:
    struct Flag {
        Flag(std::string n, std::string v, std::string h, std::function<std::string(const std::string&)> t,
             std::function<void()> s)
            : name(std::move(n)), valueName(std::move(v)), help(std::move(h)), take(std::move(t)), set(std::move(s)) {}
        std::string name, valueName, help;
        // "" or what is wrong with the value; null for a flag without a value.
        std::function<std::string(const std::string&)> take;
        std::function<void()> set;
        std::string bare;     // a toggle's value when none is given
        bool toggle = false;
        std::string refusal;  // non-empty: never taken
        std::string shown;    // the help's left column, when not name + value
    };
    CommandLine& add(Flag f);
    const Flag* find(std::string name) const;

    std::string usage_;
    std::vector<Flag> flags_;
    std::vector<std::string>* positional_ = nullptr;
    bool underscores_ = false;
    bool help_ = false;
};

}  // namespace dw
