#pragma once
// The meshes a character's scene objects give it, as a figure reads them: every
// enabled mesh under the character's root, relative to the root, except the
// weapon models (a kit weapon's, a mannequin's: the figure draws its own) and
// anything under a camera.
#include <cstdint>
#include <string>
#include <vector>

#include "client/figure.h"

namespace dw {
class MeshRenderer;
class SceneObject;
}

namespace dw::client {

struct SourceSet {
    std::vector<SourceMesh> meshes;
    std::vector<const MeshRenderer*> renderers;    // one per mesh
    std::vector<const SceneObject*> weaponModels;  // skipped: the scene's own weapon meshes
    uint64_t signature = 0;                        // changes when what is shown changes
    uint32_t seed = 0;                             // the character's own (a mannequin's), 0: none
};

void gatherSources(const SceneObject& character, SourceSet& out);

// The figure style its meshes give a character (zombies by their skin).
Style styleOf(const SceneObject& character);

// The seed a character's figure is read with (lookFromMeshes): from its name
// and what its meshes show, so that one character always looks the same,
// wherever it is drawn (in the match, in a portrait).
uint32_t figureSeed(const std::string& name, const std::vector<SourceMesh>& meshes);
// The same for gathered sources: the character's own seed where it has one.
uint32_t figureSeed(const std::string& name, const SourceSet& src);

}  // namespace dw::client
