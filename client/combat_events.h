#pragma once
// The moments presentation reacts to (an attack, a hit taken, a death), found
// by comparing each character's view with the one of the frame before. Reads
// only; the game never sees any of this.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/character_view.h"

namespace dw {
class Scene;
}

namespace dw::client {

// A character as presentation sees it in one frame.
struct SeenCharacter {
    const SceneObject* object = nullptr;  // the same character from frame to frame
    CharacterView view;
};

struct CombatEvent {
    enum Kind : uint8_t { Attack, Hurt, Death } kind;
    int who;  // index into the frame's characters
};

// Every active character of the scene with its view, in scene order.
void gatherCharacters(const Scene& scene, std::vector<SeenCharacter>& out);

class CombatTracker {
public:
    // Events of this frame; characters seen for the first time raise none.
    void track(const std::vector<SeenCharacter>& now, std::vector<CombatEvent>& out);
    void clear() { last_.clear(); }

private:
    struct Last {
        int shots, hitsTaken;
        bool dead;
        uint32_t seen;
    };
    std::unordered_map<const SceneObject*, Last> last_;
    uint32_t frame_ = 0;
};

}  // namespace dw::client
