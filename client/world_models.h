#pragma once
// The maps' static models from glTF 2.0 binary files (content/art/yard.glb,
// village.glb, built by the scripts beside them): meshes with UVs, materials
// with base colour, normal and roughness maps, and the nodes that place them,
// flattened into pieces (a mesh at a matrix). Copies of one mesh are pieces of
// the same mesh, which the renderer draws instanced. A file says which scenes
// it dresses and which of their objects' meshes it stands in for; a house
// node holds one child per state of damage. Checked on load: a bad file is an
// error with a reason, never a crash. Turned into the engine's frame as the
// figures are (glTF's x mirrored).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/gfx_math.h"

namespace dw {
struct CharacterView;
}

namespace dw::client {

struct WorldVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct WorldImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct WorldMaterial {
    std::string name;
    Color baseFactor{1, 1, 1, 1};
    float roughness = 1;
    int baseImage = -1, normalImage = -1, roughImage = -1;  // into WorldModel::images, -1: none
};

struct WorldPrimitive {
    std::vector<WorldVertex> vertices;
    std::vector<uint32_t> indices;
    int material = 0;
    Vec3 lo, hi;  // bounds in the mesh's frame
};

struct WorldMesh {
    std::string name;
    std::vector<WorldPrimitive> primitives;
};

enum class HouseState : int8_t { Intact = 0, Damaged = 1, Wrecked = 2 };
constexpr int kHouseStates = 3;

struct WorldPiece {
    int mesh = 0;
    Mat4 world;
    int house = -1;     // the house it belongs to (WorldModel::houses), -1: always drawn
    int state = -1;     // with house: the HouseState it is drawn in
    bool walls = false; // a house's walls: they stand on its collider
    bool ground = false; // terrain and paths: lit as ground, cast no shadow
    bool minor = false;  // props and plants: left out of a map seen from above (the minimap)
    int variant = -1;   // drawn only in the scenes of this WorldModel::variants entry, -1: in all
    Vec3 centre;        // a sphere round it in the world
    float radius = 0;
};

// A part of a file for some of its scenes (the battle maps differ by scene).
struct WorldVariant {
    std::vector<std::string> scenes;
    std::vector<std::string> replaces;  // paths of scene objects whose meshes (and their children's) it draws instead
};

struct WorldHouse {
    std::string name;
    Vec3 position;  // its feet: where the scene's house stands
};

struct WorldModel {
    std::string generator;              // the asset's generator: the script that made it
    std::string source;                 // the script's path in the tree
    std::vector<std::string> scenes;    // the scenes it dresses
    std::vector<WorldVariant> variants;
    std::vector<WorldImage> images;
    std::vector<WorldMaterial> materials;
    std::vector<WorldMesh> meshes;
    std::vector<WorldPiece> pieces;
    std::vector<WorldHouse> houses;
    bool dresses(const std::string& scene) const;
    // The variant for a scene it dresses, -1 when no variant names it.
    int variantFor(const std::string& scene) const;
};

// Reads and checks a .glb made for a map (asset extras kind "world"); on
// failure `error` says why and the model is empty.
bool loadWorldModel(const std::string& path, WorldModel& out, std::string& error);
bool loadWorldModel(std::span<const uint8_t> glb, WorldModel& out, std::string& error);

// The state a house is drawn in from what the rules say of it: whole while it
// has more than half its health, damaged below that, wrecked once dead.
HouseState houseStateFor(const CharacterView& house);

}  // namespace dw::client
