#pragma once
// Small services the scripts call on. Each has a headless form here; the
// desktop client and the apps supply real ones where they exist.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"

namespace dw {

// One shared generator, seedable for reproducible matches.
class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t next();
    int range(int a, int b);          // uniform over a..b inclusive (either order)
    float range(float a, float b);    // uniform, both ends possible
    float value() { return range(0.0f, 1.0f); }
    Vec2 insideUnitCircle();
private:
    uint64_t s_[4];
};

enum class LogLevel { Info, Warning, Error };

// The game's log: kept for the driver to read and echoed to stderr when asked.
class Log {
public:
    void info(const std::string& line) { write(LogLevel::Info, line); }
    void warning(const std::string& line) { write(LogLevel::Warning, line); }
    void error(const std::string& line) { write(LogLevel::Error, line); }
    void write(LogLevel level, const std::string& line);
    // Lines written since the last call.
    std::vector<std::string> take();
    const std::vector<std::string>& all() const { return all_; }
    bool echo = false;
    size_t keep = 10000;  // lines kept in all()
private:
    std::vector<std::string> all_;
    size_t taken_ = 0;
};

// Opening an address in the system's browser.
class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const std::string& url) { opened.push_back(url); }
    std::vector<std::string> opened;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
    int fingerId = 0;
    Vec2 position;  // pixels, origin bottom-left
    TouchPhase phase = TouchPhase::Began;
};

// The touch-input layer. The client or the driver feeds it before a frame; the
// "this frame" facts (key released, button pressed, axis deltas, touch phases)
// are cleared by endFrame() after the frame. No press is lost between frames: a
// touch that began and ended before any frame saw it is Began in the next frame
// and Ended in the one after.
class Input {
public:
    // --- read by scripts
    // Scripts ask every frame and mostly nothing is held: an empty set answers
    // without making and hashing the key's string.
    bool getKey(std::string_view key) const { return !held_.empty() && held_.count(std::string(key)) > 0; }
    bool getKeyDown(std::string_view key) const { return !down_.empty() && down_.count(std::string(key)) > 0; }
    bool getKeyUp(std::string_view key) const { return !up_.empty() && up_.count(std::string(key)) > 0; }
    float getAxis(std::string_view axis) const;
    bool getMouseButton(int b) const { return b >= 0 && b < 3 && button_[b]; }
    bool getMouseButtonDown(int b) const { return b >= 0 && b < 3 && buttonDown_[b]; }
    bool getMouseButtonUp(int b) const { return b >= 0 && b < 3 && buttonUp_[b]; }
    Vec2 mousePosition() const { return mouse_; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    bool cursorLocked = false;
    bool cursorVisible = true;
    // Aiming is by finger (the touch controls), so the player's aim may be
    // helped; never for a mouse.
    bool aimAssist = false;

    // --- fed by the client or driver
    // A value or position that is not a finite number is refused (a release
    // still releases, at the last good position): one NaN would spread through
    // every rule that reads it.
    void keyDown(const std::string& key);
    void keyUp(const std::string& key);
    void setAxis(const std::string& axis, float value);
    void addAxis(const std::string& axis, float delta);
    void mouseDown(int button, Vec2 at);
    void mouseUp(int button, Vec2 at);
    void mouseMove(Vec2 at);
    void touchBegin(int finger, Vec2 at);
    void touchMove(int finger, Vec2 at);
    void touchEnd(int finger, Vec2 at);
    // Axes named here keep their value across frames (held sticks); others are deltas.
    void setHeldAxis(const std::string& axis, float value);
    void endFrame();

private:
    std::unordered_set<std::string> held_, down_, up_;
    std::unordered_map<std::string, float> axes_, heldAxes_;
    bool button_[3] = {}, buttonDown_[3] = {}, buttonUp_[3] = {};
    Vec2 mouse_;
    std::vector<Touch> touches_;
    std::vector<int> endAfterFrame_;  // fingers lifted before a frame saw them begin
};

// A sound played by a sound source, for whoever makes the noise (the client).
struct SoundEvent {
    std::string clip;
    std::string source;  // path of the object that played it
    float volume = 1.0f;
    bool loop = false;
    std::string kind;    // the source's kind of sound (AudioSource::kind)
};

} // namespace dw
