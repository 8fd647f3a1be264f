#pragma once
// A character that is shown, never played: a hero standing on a menu's stage,
// a team on its pads. It has no body of the kit (nothing moves it, nothing
// hits it); its presenter tells presentation where it stands, how tall it is
// and which weapon model the scene shows it holding, so that it is drawn as
// the matches draw their characters. Its own meshes stay the scene's, shown
// and recoloured by whatever scripts own them.
#include <array>

#include "engine/core/character_view.h"
#include "engine/core/component.h"
#include "engine/core/objref.h"

namespace dw::kit {

class Mannequin : public Component, public CharacterPresenter {
    DW_COMPONENT(Mannequin)
public:
    float height = 1.8f;  // feet to the top of the head, before the object's scale
    // Figures with one seed share what their meshes do not say (hair, build),
    // wherever they stand and whatever they wear: a hero's number, the
    // player's own figure one of its own. 0: read from the meshes.
    int seed = 0;
    // The weapon models it may hold (melee, pistol, large gun), each shown or
    // hidden by the scene; the first one shown is the one in its hand.
    ObjRef melee, pistol, largeGun;
    static void describe(ScriptInfo<Mannequin>& s);

    void present(CharacterView& out) const override;
    // The weapon model shown in its hand, or null.
    const SceneObject* heldModel() const;
    std::array<const SceneObject*, 3> weaponModels() const { return {melee.get(), pistol.get(), largeGun.get()}; }
};

}  // namespace dw::kit
