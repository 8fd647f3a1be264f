/*
 * Places the camera over the player at creation, then corrects it every late update.
 * RotateWithPlayer may change at run time, as each pass moves the camera to the parent its mode
 * needs. If awake() finds no player, the later passes do nothing.
 */
#include "game/world/MiniMapFollow.h"

namespace dw::game {

void MiniMapFollow::describe(dw::ScriptInfo<MiniMapFollow>& s) {
    DW_FIELDS(s, RotateWithPlayer, MiniMapHeight);
}
DW_REGISTER(MiniMapFollow);

void MiniMapFollow::awake() {
    player = scene().findWithTag("Player");
    if (!player) {
        log().warning("MiniMapFollow on '" + object()->path() + "': no active object tagged Player at creation");
        return;
    }
    dw::Vec3 p = player->position();
    object()->setPosition({p.x, MiniMapHeight, p.z});
    origParent = object()->parent();
    hadParent_ = object()->parent() != nullptr;
    PlayerParent = player.get();
}

void MiniMapFollow::lateUpdate() {
    dw::SceneObject* p = player.get();
    if (!p) return;
    dw::SceneObject* self = object();
    if (RotateWithPlayer) {
        if (dw::SceneObject* pp = PlayerParent.get(); pp && self->parent() != pp) self->setParent(pp, true);
        // As the player's child the camera is carried along, so only the height needs restoring.
        dw::Vec3 at = self->position();
        self->setPosition({at.x, MiniMapHeight, at.z});
    } else {
        dw::SceneObject* home = hadParent_ ? origParent.get() : nullptr;
        if (self->parent() != home) self->setParent(home, true);
        // Outside the player's hierarchy nothing carries the camera, so x and z are copied.
        dw::Vec3 at = p->position();
        self->setPosition({at.x, MiniMapHeight, at.z});
    }
}

}  // namespace dw::game
