#include "apps/host/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace dw {

CommandLine& CommandLine::custom(const char* name, const char* valueName, const char* help,
                                 std::function<std::string(const std::string&)> take) {
    return add({name, valueName, help, std::move(take), nullptr});
}

CommandLine& CommandLine::add(Flag f) {
    flags_.push_back(std::move(f));
    return *this;
}

CommandLine& CommandLine::flag(const char* name, const char* help, bool& target, bool value) {
    return add({name, "", help, nullptr, [&target, value] { target = value; }});
}

CommandLine& CommandLine::text(const char* name, const char* valueName, const char* help, std::string& target) {
    return add({name, valueName, help, [&target](const std::string& v) {
                    target = v;
                    return std::string();
                }, nullptr});
}

CommandLine& CommandLine::texts(const char* name, const char* valueName, const char* help,
                                std::vector<std::string>& target) {
    return add({name, valueName, help, [&target](const std::string& v) {
                    target.push_back(v);
                    return std::string();
                }, nullptr});
}

CommandLine& CommandLine::number(const char* name, const char* valueName, const char* help, double lo, double hi,
                                 std::function<void(double)> set) {
    return add({name, valueName, help, [lo, hi, set = std::move(set)](const std::string& v) {
                    char* end = nullptr;
                    const double d = v.empty() ? 0 : std::strtod(v.c_str(), &end);
                    if (v.empty() || *end != '\0' || !(d >= lo && d <= hi)) {  // NaN is no number here
                        std::ostringstream m;
                        m << "'" << v << "' is not a number from " << lo << " to " << hi;
                        return m.str();
                    }
                    set(d);
                    return std::string();
                }, nullptr});
}

CommandLine& CommandLine::whole(const char* name, const char* valueName, const char* help, uint64_t lo, uint64_t hi,
                                std::function<void(uint64_t)> set) {
    return add({name, valueName, help, [lo, hi, set = std::move(set)](const std::string& v) {
                    const bool digits = !v.empty() && v.size() <= 20 &&
                                        std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
                    errno = 0;
                    const unsigned long long n = digits ? std::strtoull(v.c_str(), nullptr, 10) : 0;
                    if (!digits || errno == ERANGE || n < lo || n > hi) {
                        std::ostringstream m;
                        m << "'" << v << "' is not a whole number from " << lo << " to " << hi;
                        return m.str();
                    }
                    set(n);
                    return std::string();
                }, nullptr});
}

bool CommandLine::parse(int argc, char** argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            help_ = true;
            continue;
        }
        auto f = std::find_if(flags_.begin(), flags_.end(), [&](const Flag& x) { return x.name == a; });
        if (f == flags_.end()) {
            error = "unknown option '" + a + "'";
            return false;
        }
        if (!f->take) {
            f->set();
            continue;
        }
        if (i + 1 >= argc) {
            error = a + " needs a value";
            return false;
        }
        if (std::string why = f->take(argv[++i]); !why.empty()) {
            error = a + ": " + why;
            return false;
        }
    }
    return true;
}

std::string CommandLine::help() const {
    size_t width = std::string("--help").size();
    auto left = [](const Flag& f) { return f.name + (f.valueName.empty() ? "" : " " + f.valueName); };
    for (const Flag& f : flags_) width = std::max(width, left(f).size());
    std::string out = usage_ + "\n";
    auto line = [&](const std::string& l, const std::string& help) {
        out += "  " + l + std::string(width + 2 - l.size(), ' ') + help + "\n";
    };
    for (const Flag& f : flags_) line(left(f), f.help);
    line("--help", "this text");
    return out;
}

}  // namespace dw
