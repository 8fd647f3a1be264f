#include "kit/player_input.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/services/services.h"
#include "kit/character.h"
#include "kit/weapons.h"

namespace dw::kit {

void PlayerInput::describe(ScriptInfo<PlayerInput>& s) {
    DW_FIELDS(s, turnSensitivity);
}
DW_REGISTER(PlayerInput);

void PlayerInput::start() {
    self_ = object()->getComponent<Character>();
    arsenal_ = object()->getComponent<Arsenal>();
}

void PlayerInput::update() {
    if (!self_ || !self_->alive) return;
    Input& in = input();
    Character& me = *self_;
    float h = in.getAxis("Horizontal") + (in.getKey("d") ? 1.0f : 0.0f) - (in.getKey("a") ? 1.0f : 0.0f);
    float v = in.getAxis("Vertical") + (in.getKey("w") ? 1.0f : 0.0f) - (in.getKey("s") ? 1.0f : 0.0f);
    h = std::clamp(h, -1.0f, 1.0f);
    v = std::clamp(v, -1.0f, 1.0f);
    float turn = in.getAxis("Mouse X");
    if (turn != 0) me.setYaw(me.yaw() + turn * turnSensitivity);
    Vec3 f = me.facing();
    Vec3 r{f.z, 0, -f.x};
    me.setMove(f * v + r * h);
    if (arsenal_) {
        static const char* keys[] = {"1", "2", "3"};
        for (int i = 0; i < 3; ++i)
            if (in.getKeyDown(keys[i]) || in.getKeyUp(keys[i])) arsenal_->equip(i);
        bool fire = in.getMouseButton(0) || in.getMouseButtonDown(0) || in.getKey("space") ||
                    in.getKeyDown("space");
        if (fire) arsenal_->attack(me.facing());
    }
}

}  // namespace dw::kit
