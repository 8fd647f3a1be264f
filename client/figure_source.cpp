#include "client/figure_source.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/components.h"
#include "engine/core/object.h"
#include "kit/character.h"
#include "kit/mannequin.h"
#include "kit/weapons.h"

namespace dw::client {

namespace {

uint64_t mixHash(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }
uint64_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

using Models = std::array<const SceneObject*, 3>;

void walk(const SceneObject& o, const Mat4& local, SourceSet& out, bool root, const Models& models) {
    if (!o.activeSelf()) return;
    if (!root) {
        const bool model = o.getComponent<kit::Weapon>() || std::find(models.begin(), models.end(), &o) != models.end();
        if (model) out.weaponModels.push_back(&o);
        if (model || o.getComponent<Camera>()) return;
    }
    for (auto& c : o.components()) {
        auto* mr = dynamic_cast<const MeshRenderer*>(c.get());
        if (!mr || !mr->enabled) continue;
        SourceMesh m;
        m.shape = static_cast<Shape>(std::clamp(static_cast<int>(mr->shape), 0, 4));
        m.size = mr->size;
        m.local = local;
        m.color = mr->color;
        bodyPartNamed(mr->part, m.part);
        out.meshes.push_back(m);
        out.renderers.push_back(mr);
        uint64_t h = mixHash(out.signature, reinterpret_cast<uintptr_t>(mr));
        h = mixHash(h, bits(mr->color.r) ^ bits(mr->color.g) << 7 ^ bits(mr->color.b) << 13 ^ bits(mr->color.a) << 19);
        out.signature = mixHash(h, bits(mr->size.x) ^ bits(mr->size.y) << 5 ^ bits(mr->size.z) << 11);
    }
    for (const SceneObject* ch : o.children())
        walk(*ch, local * Mat4::trs(ch->localPosition(), ch->localRotation(), ch->localScale()), out, false, models);
}

}  // namespace

void gatherSources(const SceneObject& character, SourceSet& out) {
    out.meshes.clear();
    out.renderers.clear();
    out.weaponModels.clear();
    out.signature = 1469598103934665603ull;
    out.seed = 0;
    // A mannequin's weapon models are the scene's, like a kit character's.
    const auto* mannequin = character.getComponent<kit::Mannequin>();
    if (mannequin) out.seed = static_cast<uint32_t>(mannequin->seed);
    else if (const auto* body = character.getComponent<kit::Character>()) out.seed = static_cast<uint32_t>(body->seed);
    // Relative to the root but at its size: a figure is drawn as tall as the object shows it.
    walk(character, Mat4::trs({}, Quat::identity(), character.lossyScale()), out, true,
         mannequin ? mannequin->weaponModels() : Models{});
}

// FNV-1a over the name's bytes, then four bytes per mesh, so mesh order matters. Colour (0.5,
// 0.25, 0.125) with size.y 1 hashes 0.5 + 0.5 + 0.5 + 1 = 2.5.
uint32_t figureSeed(const std::string& name, const std::vector<SourceMesh>& meshes) {
    uint32_t h = 2166136261u;
    auto byte = [&h](uint32_t b) { h = (h ^ b) * 16777619u; };
    for (unsigned char c : name) byte(c);
    for (const SourceMesh& m : meshes) {
        uint32_t u;
        const float f = m.color.r + 2 * m.color.g + 4 * m.color.b + m.size.y;
        std::memcpy(&u, &f, sizeof u);
        for (int i = 0; i < 4; ++i) byte((u >> (8 * i)) & 0xffu);
    }
    return h;
}

// Multiplying by an odd number and folding the high bits down are both reversible, so different
// non-zero seeds stay different.
uint32_t figureSeed(const std::string& name, const SourceSet& src) {
    if (src.seed == 0) return figureSeed(name, src.meshes);
    uint32_t h = src.seed * 2654435761u;
    return h ^ (h >> 15);
}

Style styleOf(const SceneObject& character) {
    SourceSet s;
    gatherSources(character, s);
    return lookFromMeshes(s.meshes, 1.8f, 0).style;
}

}  // namespace dw::client
