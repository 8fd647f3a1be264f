#include "engine/core/routine.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/engine.h"

namespace dw {

void Routine::promise_type::unhandled_exception() { error = std::current_exception(); }

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wakeAt = p.scheduler->now() + static_cast<double>(seconds);
    p.suspendFrame = p.scheduler->frame();
}

void WebPost::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.answer = answer;
    p.suspendFrame = p.scheduler->frame();
    web->post(url, fields, answer);
}

RoutineScheduler::~RoutineScheduler() { endAll(); }

double RoutineScheduler::now() const { return engine_.time(); }
long long RoutineScheduler::frame() const { return engine_.frameCount(); }

void RoutineScheduler::start(SceneObject* owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (!owner) { h.destroy(); return; }
    h.promise().scheduler = this;
    entries_.push_back({h, owner->weak_from_this(), false});
    resume(entries_.size() - 1);
}

void RoutineScheduler::resume(size_t index) {
    Routine::Handle h = entries_[index].h;
    h.resume();
    if (h.done()) {
        if (h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& ex) {
                engine_.log().error(std::string("routine ended by an error: ") + ex.what());
            } catch (...) {
                engine_.log().error("routine ended by an unknown error");
            }
        }
        h.destroy();
        entries_[index].dead = true;
        entries_[index].h = {};
        needsCompact_ = true;
    }
}

void RoutineScheduler::resumeDue() {
    running_ = true;
    size_t n = entries_.size();
    double t = now();
    long long f = frame();
    // Web answers first, in the order they arrived.
    std::vector<size_t> answered;
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        if (e.owner.expired()) { kill(i); continue; }
        auto& p = e.h.promise();
        if (p.answer && p.answer->done) answered.push_back(i);
    }
    std::sort(answered.begin(), answered.end(), [this](size_t a, size_t b) {
        return entries_[a].h.promise().answer->arrival < entries_[b].h.promise().answer->arrival;
    });
    for (size_t i : answered) {
        if (entries_[i].dead) continue;
        entries_[i].h.promise().answer.reset();
        // The answer is read by the awaiter itself; the promise only tracked readiness.
        resume(i);
    }
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        auto& p = e.h.promise();
        if (p.answer) continue;
        if (f > p.suspendFrame && t >= p.wakeAt - 1e-6) resume(i);
    }
    running_ = false;
    if (needsCompact_) compact();
}

void RoutineScheduler::kill(size_t i) {
    Entry& e = entries_[i];
    if (e.dead) return;
    if (e.h) e.h.destroy();
    e.h = {};
    e.dead = true;
    needsCompact_ = true;
}

void RoutineScheduler::endOwnedBy(const SceneObject* owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        auto o = e.owner.lock();
        if (!o || o.get() == owner) kill(i);
    }
    if (!running_) compact();
}

void RoutineScheduler::endOwnedByDestroyed(size_t from) {
    for (size_t i = from; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        auto o = e.owner.lock();
        if (!o || o->destroyPending()) kill(i);
    }
    if (!running_) compact();
}

void RoutineScheduler::endAll() {
    for (size_t i = 0; i < entries_.size(); ++i) kill(i);
    if (!running_) compact();
}

void RoutineScheduler::compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
    needsCompact_ = false;
}

} // namespace dw
