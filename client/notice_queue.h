#pragma once
// One notice on screen at a time (engine/ui.h's ScreenNotice): each frame the
// notices the rules have shown queue up; the highest priority has the screen,
// and among equals the one that came first keeps it until the rules hide it.
// Only presentation: the rules never see which one shows.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/objref.h"

namespace dw {
class Scene;
}

namespace dw::client {

class NoticeQueue {
public:
    void update(Scene& scene);
    // The notice shown now (its object), or null.
    const SceneObject* shown() const { return shown_.get(); }
    // Those waiting, in the order they will show.
    std::vector<const SceneObject*> waiting() const;

private:
    struct Entry {
        ObjRef object;
        int priority = 0;
        uint64_t arrival = 0;
    };
    std::vector<Entry> queue_;  // notices shown by the rules, in arrival order
    std::vector<ObjRef> notices_;  // every notice of the scene
    ObjRef shown_;
    const Scene* scene_ = nullptr;
    std::string sceneName_;
    uint64_t arrivals_ = 0;
};

}  // namespace dw::client
