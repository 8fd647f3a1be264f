#include "client/first_hints.h"

#include "engine/core/character_view.h"
#include "engine/core/scene.h"

namespace dw::client {

namespace {
const char* hintText(int hint, bool touch) {
    switch (hint) {
        case FirstHints::kMove:
            return touch ? "Move: hold the stick at the bottom left" : "Move: W A S D or the arrows";
        case FirstHints::kAim:
            return touch ? "Aim: drag anywhere. Fire: hold the red button (drag it to aim too)"
                         : "Aim: drag the mouse. Fire: left button or space";
        default:
            return touch ? "Hurt? Tap Heal: one potion a wave" : "Hurt? Press H: one potion a wave";
    }
}
}  // namespace

bool FirstHints::show(Engine& engine, int hint) {
    const double now = engine.realtime();
    if (now < shownUntil_) return false;  // one at a time
    shownUntil_ = now + showFor;
    engine.notices().show("hint", hintText(hint, touch), shownUntil_);
    seen |= hint;
    return true;
}

bool FirstHints::update(Engine& engine) {
    Scene* s = engine.scene();
    if (!s || (seen & kAll) == kAll) return false;
    if (s != scene_) {
        scene_ = s;
        matchStart_ = -1;
    }
    SceneObject* hero = s->findWithTag("Player");
    const CharacterPresenter* p = hero ? characterPresenter(*hero) : nullptr;
    if (!p) return false;
    CharacterView v;
    p->present(v);
    if (!v.standing()) return false;
    const double now = engine.realtime();
    if (matchStart_ < 0) matchStart_ = now;
    if (!(seen & kMove)) return show(engine, kMove);
    if (!(seen & kAim) && now >= matchStart_ + showFor) return show(engine, kAim);
    if (!(seen & kHeal) && v.maxHealth > 0 && v.fraction() < 0.6f) return show(engine, kHeal);
    return false;
}

}  // namespace dw::client
