#include "engine/core/character_view.h"

#include "engine/core/object.h"

namespace dw {

const CharacterPresenter* characterPresenter(const SceneObject& o) {
    for (auto& c : o.components())
        if (auto* p = dynamic_cast<const CharacterPresenter*>(c.get())) return p;
    return nullptr;
}

}  // namespace dw
