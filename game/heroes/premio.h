#pragma once
// A prize scattered after a cleared wave: draws its kind at creation and shows
// that model; the player's character walking in grants it (stars, score or a
// potion), shows the hit effect and the prize is removed 2 s later.
#include <vector>

#include "engine/core/engine.h"

namespace dw::game {

class premio : public dw::Script {
    DW_COMPONENT(premio)
public:
    std::vector<dw::ObjRef> bonus;  // models by kind, inactive in the template
    int escolha = 0;                // the drawn kind
    dw::ObjRef hit;                 // pick-up effect
    int pode = 0;                   // 0: can be collected; anything else: never
    int saude = 0, score = 0, star = 0, elixir = 0;  // copies of the keys

    // The kinds: 0, 3, 6 a star; 1, 2 score; 4, 5 a potion; 7 elixir (never drawn).
    enum class Prize { Star, Score, Potion, Elixir, None };
    static Prize prizeOf(int kind);

    void awake() override;
    void update() override;
    void onTriggerEnter(dw::Collider& other) override;
    static void describe(dw::ScriptInfo<premio>& s);
private:
    dw::Routine desliga();
};

}  // namespace dw::game
