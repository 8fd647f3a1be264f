#include "base/command_line.h"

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

CommandLine& CommandLine::toggle(const char* name, const char* help,
                                 std::function<std::string(const std::string&)> take, std::string bare) {
    Flag f{name, "", help, std::move(take), nullptr};
    f.bare = std::move(bare);
    f.toggle = true;
    return add(std::move(f));
}

CommandLine& CommandLine::refused(const char* name, const char* shown, const char* help, std::string why) {
    Flag f{name, "", help, nullptr, nullptr};
    f.refusal = std::move(why);
    f.shown = shown;
    return add(std::move(f));
}

CommandLine& CommandLine::positional(std::vector<std::string>& target) {
    positional_ = &target;
    return *this;
}

const CommandLine::Flag* CommandLine::find(std::string name) const {
    if (underscores_) std::replace(name.begin(), name.end(), '_', '-');
    auto f = std::find_if(flags_.begin(), flags_.end(), [&](const Flag& x) { return x.name == name; });
    return f == flags_.end() ? nullptr : &*f;
}

bool CommandLine::parse(int argc, char** argv, std::string& error) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::vector<std::string> errors;
    if (parse(args, errors)) return true;
    error = errors.front();
    return false;
}

bool CommandLine::parse(const std::vector<std::string>& args, std::vector<std::string>& errors) {
    const size_t before = errors.size();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help_ = true;
            continue;
        }
        if (positional_ && a.rfind("--", 0) != 0) {
            positional_->push_back(a);
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        const Flag* f = find(name);
        if (!f) {
            errors.push_back("unknown option '" + name + "'");
            continue;
        }
        if (!f->refusal.empty()) {
            errors.push_back(name + ": " + f->refusal);  // the value is never repeated
            continue;
        }
        if (!f->take) {
            if (hasValue) errors.push_back(name + " takes no value");
            else f->set();
            continue;
        }
        if (!hasValue && f->toggle) {
            value = f->bare;
        } else if (!hasValue) {
            if (i + 1 >= args.size()) {
                errors.push_back(name + " needs a value");
                continue;
            }
            value = args[++i];
        }
        if (std::string why = f->take(value); !why.empty()) errors.push_back(name + ": " + why);
    }
    return errors.size() == before;
}

std::string CommandLine::help() const {
    size_t width = std::string("--help").size();
    auto left = [](const Flag& f) {
        return !f.shown.empty() ? f.shown : f.name + (f.valueName.empty() ? "" : " " + f.valueName);
    };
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
