#include "game/heroes/PrizeFall.h"

void PrizeFall::describe(dw::ScriptInfo<PrizeFall>& s) {
    s.field("gravity", &PrizeFall::gravity);
    s.field("restHeight", &PrizeFall::restHeight);
}
DW_REGISTER(PrizeFall);

void PrizeFall::update() {
    dw::Vec3 p = object()->position();
    if (p.y <= restHeight) return;
    float dt = deltaTime();
    speed_ += gravity * dt;
    p.y -= speed_ * dt;
    if (p.y < restHeight) { p.y = restHeight; speed_ = 0; }
    object()->setPosition(p);
}
