#include "client/notice_queue.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/core/ui.h"

namespace dw::client {

void NoticeQueue::update(Scene& scene) {
    if (&scene != scene_ || scene.name() != sceneName_) {
        queue_.clear();
        shown_ = {};
        scene_ = &scene;
        sceneName_ = scene.name();
        // Notices are there from the start (the rules activate them): found once.
        notices_.clear();
        for (ScreenNotice* n : scene.findComponentsOf<ScreenNotice>(true)) notices_.push_back(ObjRef(n->object()));
    }
    std::vector<ScreenNotice*> notices;
    for (const ObjRef& r : notices_)
        if (SceneObject* o = r.get())
            if (auto* n = o->getComponent<ScreenNotice>()) notices.push_back(n);
    // Which the rules show: a waiting notice counts as shown by them.
    for (ScreenNotice* n : notices) {
        SceneObject* o = n->object();
        const bool on = o->activeInHierarchy() && n->enabled;
        auto at = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.object.get() == o; });
        if (on && at == queue_.end()) queue_.push_back({ObjRef(o), n->priority, arrivals_++});
        if (!on && at != queue_.end()) queue_.erase(at);
    }
    std::erase_if(queue_, [](const Entry& e) { return !e.object.get(); });
    const Entry* best = nullptr;
    for (const Entry& e : queue_)
        if (!best || e.priority > best->priority) best = &e;  // ties: the first to come
    shown_ = best ? best->object : ObjRef{};
    for (ScreenNotice* n : notices) n->waiting = best && n->object() != best->object.get() &&
                                           std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) {
                                               return e.object.get() == n->object();
                                           });
}

std::vector<const SceneObject*> NoticeQueue::waiting() const {
    std::vector<const Entry*> w;
    for (const Entry& e : queue_)
        if (e.object.get() != shown_.get()) w.push_back(&e);
    std::stable_sort(w.begin(), w.end(), [](const Entry* a, const Entry* b) { return a->priority > b->priority; });
    std::vector<const SceneObject*> out;
    for (const Entry* e : w) out.push_back(e->object.get());
    return out;
}

}  // namespace dw::client
