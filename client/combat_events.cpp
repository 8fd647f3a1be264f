#include "client/combat_events.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace dw::client {

namespace {
void collect(const SceneObject& o, std::vector<SeenCharacter>& out, size_t& n) {
    if (!o.activeSelf()) return;
    if (const CharacterPresenter* p = characterPresenter(o)) {
        if (n == out.size()) out.emplace_back();
        out[n].object = &o;
        p->present(out[n].view);
        ++n;
        return;  // characters do not nest
    }
    for (const SceneObject* ch : o.children()) collect(*ch, out, n);
}
}  // namespace

void gatherCharacters(const Scene& scene, std::vector<SeenCharacter>& out) {
    size_t n = 0;  // entries are reused, with their strings
    for (const SceneObject* root : scene.roots())
        if (!root->isTemplate()) collect(*root, out, n);
    // Drops entries left over from a frame with more characters.
    out.resize(n);
}

void CombatTracker::track(const std::vector<SeenCharacter>& now, std::vector<CombatEvent>& out) {
    ++frame_;
    // At most three events a character: the list grows with the crowd, not frame by frame.
    if (out.capacity() < out.size() + 3 * now.size()) out.reserve(out.size() + 3 * now.size());
    for (size_t i = 0; i < now.size(); ++i) {
        const CharacterView& v = now[i].view;
        auto [it, fresh] = last_.try_emplace(now[i].object, Last{v.shots, v.hitsTaken, v.dead, frame_});
        Last& l = it->second;
        if (!fresh) {
            const int who = static_cast<int>(i);
            if (v.shots > l.shots) out.push_back({CombatEvent::Attack, who});
            if (v.hitsTaken > l.hitsTaken) out.push_back({CombatEvent::Hurt, who});
            if (!l.dead && v.dead) out.push_back({CombatEvent::Death, who});
        }
        l = {v.shots, v.hitsTaken, v.dead, frame_};
    }
    // Forget characters that are gone (an object's address may be reused later).
    if (frame_ % 32 == 0)
        for (auto it = last_.begin(); it != last_.end();)
            it = frame_ - it->second.seen > 1 ? last_.erase(it) : std::next(it);
}

}  // namespace dw::client
