#pragma once
// Keeps the minimap camera above the player at a fixed height, either keeping
// its own orientation or turning with the player.
#include "engine/core/engine.h"

namespace dw::game {

class MiniMapFollow : public dw::Script {
    DW_COMPONENT(MiniMapFollow)
public:
    bool RotateWithPlayer = false;
    float MiniMapHeight = 30.0f;
    void awake() override;
    void lateUpdate() override;
    static void describe(dw::ScriptInfo<MiniMapFollow>& s);
private:
    dw::ObjRef player;        // the object tagged "Player", found at creation
    dw::ObjRef origParent;    // the camera's parent at creation
    dw::ObjRef PlayerParent;  // the player's transform
    bool hadParent_ = false;
};

}  // namespace dw::game
