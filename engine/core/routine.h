#pragma once
// Timed routines: C++20 coroutines that wait in seconds of scaled game time (or
// for a web answer) between their steps. A routine belongs to an object; when the
// object or its scene goes, the routine is ended and never resumed again.
//
//   Routine blink() { while (true) { co_await wait(2.0f); target->setActive(!target->activeSelf()); } }
//   startRoutine(blink());
#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/web.h"

namespace dw {

class RoutineScheduler;
class Engine;
class SceneObject;

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        double wakeAt = 0.0;        // game time at which a time wait ends
        long long suspendFrame = 0; // a wait never ends in the frame it began
        std::shared_ptr<WebAnswer> answer;  // set while waiting for a web answer
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = o.h_; o.h_ = {}; }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }
    Handle release() { Handle h = h_; h_ = {}; return h; }
private:
    void reset() { if (h_) h_.destroy(); h_ = {}; }
    Handle h_;
};

// co_await wait(seconds): resumes in the first routine step whose game time has
// reached the end of the wait, and never in the frame the wait began.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }
// co_await nextFrame(): resumes in the next frame's routine step.
inline WaitSeconds nextFrame() { return WaitSeconds{0.0f}; }

// co_await webPost(engine.web(), url, fields): the answer text ("" on any failure).
struct WebPost {
    WebService* web;
    std::string url;
    FormFields fields;
    std::shared_ptr<WebAnswer> answer = std::make_shared<WebAnswer>();
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    std::string await_resume() { return answer->text; }
};
inline WebPost webPost(WebService& web, std::string url, FormFields fields) {
    return WebPost{&web, std::move(url), std::move(fields)};
}
// co_await webRequest(engine.web(), url, fields): the whole answer, its status too.
struct WebRequest : WebPost {
    WebAnswer await_resume() { return *answer; }
};
inline WebRequest webRequest(WebService& web, std::string url, FormFields fields) {
    return WebRequest{{&web, std::move(url), std::move(fields)}};
}

// Runs the routines of the running scene: each belongs to an object, and ends
// (never to resume again) when that object goes or the scene does.
class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& e) : engine_(e) {}
    ~RoutineScheduler();
    void start(SceneObject* owner, Routine r);
    void resumeDue();
    void endOwnedBy(const SceneObject* owner);
    // Ends, in one pass, the routines (from index `from` on) whose owner is gone
    // or marked for destruction: a batch of removals costs one walk, not one each.
    void endOwnedByDestroyed(size_t from = 0);
    void endAll();
    size_t size() const { return entries_.size(); }
    double now() const;
    long long frame() const;
private:
    struct Entry {
        Routine::Handle h;
        std::weak_ptr<SceneObject> owner;
        bool dead = false;
    };
    void resume(size_t index);
    void kill(size_t index);
    void compact();
    Engine& engine_;
    std::vector<Entry> entries_;
    bool running_ = false;
    bool needsCompact_ = false;
};

} // namespace dw
