#pragma once
// The apps' one command-line parser: each flag is written once, with its help
// line, and its value is checked as it is read, so --help and the parser never
// disagree and every refusal names the flag.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dw {

class CommandLine {
public:
    // `usage`: the first line of the help ("usage: duskward [options]").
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

    // Reads argv[1..]; false with a message naming the flag ("--frames needs a
    // value", "unknown option '--jump'"). --help and -h are always known.
    bool parse(int argc, char** argv, std::string& error);
    bool helpAsked() const { return help_; }
    // The usage line and every flag with its help, aligned.
    std::string help() const;

private:
    struct Flag {
        std::string name, valueName, help;
        // "" or what is wrong with the value; null for a flag without a value.
        std::function<std::string(const std::string&)> take;
        std::function<void()> set;
    };
    CommandLine& add(Flag f);

    std::string usage_;
    std::vector<Flag> flags_;
    bool help_ = false;
};

}  // namespace dw
