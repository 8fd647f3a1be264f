#include "engine/services/services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dw {

// ---------------------------------------------------------------- Random
// xoshiro256**, seeded through splitmix64: the same on every platform.

static uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

void Random::setSeed(uint64_t seed) {
    for (auto& s : s_) s = splitmix(seed);
}

uint64_t Random::next() {
    auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int a, int b) {
    if (a > b) std::swap(a, b);
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = next(); while (r >= limit);
    return static_cast<int>(a + static_cast<int64_t>(r % span));
}

float Random::range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps, so both ends can come up.
    float u = static_cast<float>(next() >> 40) / 16777215.0f;
    return a + (b - a) * u;
}

Vec2 Random::insideUnitCircle() {
    while (true) {
        float x = range(-1.0f, 1.0f), y = range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

// ---------------------------------------------------------------- Log

void Log::write(LogLevel level, const std::string& line) {
    if (echo) {
        const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%s\n", tag, line.c_str());
    }
    all_.push_back(line);
    if (all_.size() > keep * 2) {
        size_t drop = all_.size() - keep;
        all_.erase(all_.begin(), all_.begin() + static_cast<long>(drop));
        taken_ = taken_ > drop ? taken_ - drop : 0;
    }
}

std::vector<std::string> Log::take() {
    std::vector<std::string> out(all_.begin() + static_cast<long>(std::min(taken_, all_.size())), all_.end());
    taken_ = all_.size();
    return out;
}

// ---------------------------------------------------------------- Input

float Input::getAxis(std::string_view axis) const {
    if (axes_.empty() && heldAxes_.empty()) return 0;
    std::string k(axis);
    float v = 0;
    if (auto it = axes_.find(k); it != axes_.end()) v += it->second;
    if (auto it = heldAxes_.find(k); it != heldAxes_.end()) v += it->second;
    return v;
}

namespace {
bool finite(float v) { return std::isfinite(v); }
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

void Input::setAxis(const std::string& axis, float value) {
    if (finite(value)) axes_[axis] = value;
}
void Input::addAxis(const std::string& axis, float delta) {
    if (!finite(delta)) return;
    float& v = axes_[axis];
    if (finite(v + delta)) v += delta;
}
void Input::setHeldAxis(const std::string& axis, float value) {
    if (finite(value)) heldAxes_[axis] = value;
}
void Input::mouseMove(Vec2 at) {
    if (finite(at)) mouse_ = at;
}

void Input::keyDown(const std::string& key) {
    if (held_.insert(key).second) down_.insert(key);
}
void Input::keyUp(const std::string& key) {
    if (held_.erase(key)) up_.insert(key);
}
void Input::mouseDown(int b, Vec2 at) {
    if (!finite(at)) return;
    mouse_ = at;
    if (b < 0 || b >= 3) return;
    if (!button_[b]) buttonDown_[b] = true;
    button_[b] = true;
}
void Input::mouseUp(int b, Vec2 at) {
    if (finite(at)) mouse_ = at;  // a release is never lost to a bad position
    if (b < 0 || b >= 3) return;
    if (button_[b]) buttonUp_[b] = true;
    button_[b] = false;
}
void Input::touchBegin(int finger, Vec2 at) {
    if (!finite(at)) return;
    std::erase(endAfterFrame_, finger);
    for (auto& t : touches_)
        if (t.fingerId == finger) { t.position = at; t.phase = TouchPhase::Began; return; }
    touches_.push_back({finger, at, TouchPhase::Began});
}
void Input::touchMove(int finger, Vec2 at) {
    if (!finite(at)) return;
    for (auto& t : touches_)
        if (t.fingerId == finger) {
            t.position = at;
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        }
}
void Input::touchEnd(int finger, Vec2 at) {
    // An end always ends the touch; a bad position keeps the last good one. A
    // touch no frame has seen yet stays Began for one frame and ends after it.
    for (auto& t : touches_)
        if (t.fingerId == finger) {
            if (finite(at)) t.position = at;
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Ended;
            else if (std::find(endAfterFrame_.begin(), endAfterFrame_.end(), finger) == endAfterFrame_.end())
                endAfterFrame_.push_back(finger);
        }
}

void Input::endFrame() {
    down_.clear();
    up_.clear();
    axes_.clear();
    for (int b = 0; b < 3; ++b) buttonDown_[b] = buttonUp_[b] = false;
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) {
        const bool ends = std::find(endAfterFrame_.begin(), endAfterFrame_.end(), t.fingerId) != endAfterFrame_.end();
        t.phase = ends ? TouchPhase::Ended : TouchPhase::Stationary;
    }
    endAfterFrame_.clear();
}

} // namespace dw
