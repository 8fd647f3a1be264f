#include "engine/data/json_reader.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

namespace dw {

namespace {

using json = nlohmann::json;

// Deeper texts go to the library's reader, which keeps its own stack.
constexpr int kMaxDepth = 256;

class PlainReader {
public:
    explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool document(json& out) {
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    const char* p_;
    const char* end_;
    std::vector<json> items_;  // elements of the arrays being read, so each array is allocated once

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool value(json& out, int depth) {
        if (depth > kMaxDepth) return false;
        skipSpace();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth);
            case '[': return array(out, depth);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': return literal("true", json(true), out);
            case 'f': return literal("false", json(false), out);
            case 'n': return literal("null", json(nullptr), out);
            default: return number(out);
        }
    }

    bool literal(std::string_view word, json v, json& out) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        out = std::move(v);
        return true;
    }

    // "\u" escapes, control characters and bytes outside ASCII are the library's to read.
    bool string(std::string& s) {
        const char* run = ++p_;  // the characters since the last escape
        for (; p_ < end_; ++p_) {
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                s.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') continue;
            s.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                default: return false;
            }
            run = p_ + 1;
        }
        return false;
    }

    bool object(json& out, int depth) {
        ++p_;
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            if (p_ == end_ || *p_ != '"' || !string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            json v;
            if (!value(v, depth + 1)) return false;
            members.insert_or_assign(std::move(key), std::move(v));  // a repeated key keeps its last value
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    bool array(json& out, int depth) {
        ++p_;
        const size_t first = items_.size();
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            out = json::array();
            return true;
        }
        for (;;) {
            json v;  // read into a local: a nested array grows items_
            if (!value(v, depth + 1)) return false;
            items_.push_back(std::move(v));
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            break;
        }
        auto from = items_.begin() + static_cast<std::ptrdiff_t>(first);
        json::array_t list(std::make_move_iterator(from), std::make_move_iterator(items_.end()));
        items_.resize(first);
        out = std::move(list);
        return true;
    }

    // JSON's number grammar; an integer keeps its sign's type (unsigned when not
    // negative), as the library's reader gives it. Out of range: the library's.
    bool number(json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') ++p_;
        else
            while (p_ < end_ && digit(*p_)) ++p_;
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            if (++p_ == end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            if (++p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (integral && negative) return convert<std::int64_t>(start, out);
        if (integral) return convert<std::uint64_t>(start, out);
        return fraction(start, out);
    }

    template <class T> bool convert(const char* start, json& out) {
        T v{};
        auto [end, ec] = std::from_chars(start, p_, v);
        if (ec != std::errc() || end != p_) return false;
        out = v;
        return true;
    }

    // Rounded to the nearest double, as the library's reader rounds.
    bool fraction(const char* start, json& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        return convert<double>(start, out);
#else
        // Without a floating-point from_chars (the web build's library): strtod,
        // which stops short under a locale whose decimal point is not '.', and
        // the text then goes to the library's reader.
        const std::string token(start, p_);
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(token.c_str(), &end);
        if (errno == ERANGE || end != token.c_str() + token.size()) return false;
        out = v;
        return true;
#endif
    }
};

}  // namespace

bool readPlainJson(std::string_view text, nlohmann::json& out) {
    return PlainReader(text).document(out);
}

} // namespace dw
