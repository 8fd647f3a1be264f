#pragma once
// Articulated figures for characters. A figure's look is read from the meshes
// the scene gives the character, each saying which part of the body it is
// (MeshRenderer::part): the body's colour and size, the head's skin, legs,
// arms and belt where the scene has them; its gear (masks, bands, packs, hats)
// is carried by the nearest bone, so each template keeps its own look while
// the body moves. Far figures are drawn with fewer
// parts (levels of detail) to keep crowds cheap.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/animation.h"
#include "client/draw_part.h"
#include "client/skeleton.h"

namespace dw::client {

// Which part of the body a mesh is, as the content says.
enum class BodyPart : uint8_t {
    None,  // not part of the figure: drawn where the scene puts it
    Body,  // the torso (the largest, if several): the outfit's colour and the build's width
    Legs,
    Arm,   // the sleeves' colour
    Belt,
    Head,  // the skin (the largest, if several; the others are gear)
    Gear,  // worn: carried by the nearest bone
};
// The part a mesh's `part` names; false for a name it does not know.
bool bodyPartNamed(const std::string& name, BodyPart& part);

// A mesh of the character as the scene has it, relative to the character's root.
struct SourceMesh {
    Shape shape = Shape::Box;
    Vec3 size = Vec3::one();
    Mat4 local;   // centre and axes in the character's frame (feet at the origin, facing +Z)
    Color color;
    BodyPart part = BodyPart::None;
};

// What a source mesh became.
enum class MeshRole : uint8_t {
    Body,         // the figure replaces it (its colour became the outfit)
    Head,         // the figure's head (its colour became the skin)
    Attached,     // drawn as it is, carried by a bone
    Passthrough,  // not part of the body (effects, bars): drawn where the scene puts it
};

struct Attachment {
    Bone bone = Bone::Torso;
    Shape shape = Shape::Box;
    Vec3 size;
    Mat4 local;   // in the bone's rest frame
    Color color;
};

struct FigureLook {
    Style style = Style::Human;
    BodyBuild build;
    Color skin{0.85f, 0.68f, 0.55f, 1};
    Color shirt{0.3f, 0.4f, 0.6f, 1};
    Color sleeves{0.3f, 0.4f, 0.6f, 1};
    Color trousers{0.22f, 0.22f, 0.26f, 1};
    Color shoes{0.12f, 0.1f, 0.09f, 1};
    Color hair{0.18f, 0.12f, 0.08f, 1};
    Color belt{0.12f, 0.1f, 0.08f, 1};
    int hairStyle = 1;          // 0 none, 1 short, 2 long, 3 crest
    bool shortSleeves = false;
    std::vector<Attachment> attachments;
};

// Reads a look from the character's meshes. `roles` gets one entry per mesh.
// The character's `height` scales the body; `seed` picks what the meshes do
// not say (hair, build details), the same every time for one character.
FigureLook lookFromMeshes(const std::vector<SourceMesh>& meshes, float height, uint32_t seed,
                          std::vector<MeshRole>* roles = nullptr);

// Level of detail by how many pixels tall the figure is on screen.
int figureDetailFor(float pixelsTall);
constexpr int kFigureDetails = 3;  // 0 full, 1 reduced, 2 far

struct FigureDraw {
    float flash = 0;   // hit flash, 0..1
    float alpha = 1;   // faded when it stands between the camera and the hero
    int detail = 0;
};

// The figure's parts for solved joint frames (see solvePose).
void buildFigure(const FigureLook& look, const Skeleton& skeleton, const std::array<Mat4, kBoneCount>& joints,
                 const FigureDraw& how, DrawList& out);

// The rest-pose centre of a bone's segment in the character's frame (for attaching meshes).
Vec3 restSegmentCentre(const Skeleton& s, Bone b);

}  // namespace dw::client
