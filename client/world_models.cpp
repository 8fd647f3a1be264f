#include "client/world_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/gltf_asset.h"
#include "engine/core/character_view.h"

// Declarations only: the implementation is compiled once, in gltf_asset.cpp,
// with the same settings. The maps' textures are decoded here with stb_image
// (kept private to this file, so another decoder elsewhere cannot clash).
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_CPP14
#include <tiny_gltf.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace dw::client {

namespace {

constexpr int kMaxImageSide = 2048;

bool decodeImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int, const unsigned char* bytes,
                 int size, void*) {
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, size, &w, &h, &comp) || w <= 0 || h <= 0 || w > kMaxImageSide ||
        h > kMaxImageSide) {
        if (err) *err += "an image is not a PNG or JPEG of at most 2048 pixels a side\n";
        return false;
    }
    unsigned char* px = stbi_load_from_memory(bytes, size, &w, &h, &comp, 4);
    if (!px) {
        if (err) *err += std::string("an image does not decode: ") + stbi_failure_reason() + "\n";
        return false;
    }
    image->width = w;
    image->height = h;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return true;
}

struct Reader {
    const tinygltf::Model& model;
    std::string& error;

    bool fail(const std::string& what, const char* why) {
        error = what + " " + why;
        return false;
    }
    // An accessor's floats (or integer indices), checked against its buffer.
    bool read(int index, int wantComponents, std::vector<float>* floats, std::vector<uint32_t>* ints, const char* what) {
        if (index < 0 || index >= static_cast<int>(model.accessors.size())) return fail(what, "has no accessor");
        const auto& a = model.accessors[static_cast<size_t>(index)];
        const int n = tinygltf::GetNumComponentsInType(a.type);
        if (n != wantComponents) return fail(what, "has the wrong element type");
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
            return fail(what, "has no buffer view");
        const auto& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
        if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return fail(what, "has no buffer");
        const auto& buf = model.buffers[static_cast<size_t>(view.buffer)].data;
        const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
        if (size <= 0) return fail(what, "has an unknown component type");
        const size_t stride = view.byteStride ? view.byteStride : static_cast<size_t>(size * n);
        const size_t start = view.byteOffset + a.byteOffset;
        const size_t need = a.count ? start + (a.count - 1) * stride + static_cast<size_t>(size * n) : start;
        if (need > buf.size() || need > view.byteOffset + view.byteLength) return fail(what, "runs past its buffer");
        if (floats) floats->resize(a.count * static_cast<size_t>(n));
        if (ints) ints->resize(a.count * static_cast<size_t>(n));
        for (size_t i = 0; i < a.count; ++i)
            for (int c = 0; c < n; ++c) {
                const unsigned char* p = buf.data() + start + i * stride + static_cast<size_t>(c * size);
                const size_t at = i * static_cast<size_t>(n) + static_cast<size_t>(c);
                if (floats) {
                    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return fail(what, "is not made of floats");
                    float v;
                    std::memcpy(&v, p, 4);
                    if (!std::isfinite(v)) return fail(what, "holds a number that is not finite");
                    (*floats)[at] = v;
                } else {
                    uint32_t v = 0;
                    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) v = *p;
                    else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                        uint16_t s;
                        std::memcpy(&s, p, 2);
                        v = s;
                    } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) std::memcpy(&v, p, 4);
                    else return fail(what, "are not unsigned integers");
                    (*ints)[at] = v;
                }
            }
        return true;
    }
};

// glTF's right-handed frame → the engine's: x mirrored on both sides of a matrix.
Mat4 mirror(const Mat4& m) {
    Mat4 r = m;
    for (int i = 0; i < 4; ++i) {
        r.at(0, i) = -r.at(0, i);
        r.at(i, 0) = -r.at(i, 0);
    }
    return r;
}

Mat4 nodeMatrix(const tinygltf::Node& n) {
    Mat4 m;
    if (n.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return m;
    }
    Vec3 t, s = Vec3::one();
    Quat q;
    if (n.translation.size() == 3)
        t = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]), static_cast<float>(n.translation[2])};
    if (n.rotation.size() == 4)
        q = {static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]),
             static_cast<float>(n.rotation[3])};
    if (n.scale.size() == 3)
        s = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])};
    return Mat4::trs(t, q, s);
}

std::vector<std::string> strings(const tinygltf::Value& v, const char* key) {
    std::vector<std::string> out;
    if (!v.Has(key) || !v.Get(key).IsArray()) return out;
    const auto& a = v.Get(key);
    for (size_t i = 0; i < a.ArrayLen(); ++i)
        if (a.Get(static_cast<int>(i)).IsString()) out.push_back(a.Get(static_cast<int>(i)).Get<std::string>());
    return out;
}

bool flag(const tinygltf::Value& v, const char* key) { return v.Has(key) && v.Get(key).IsBool() && v.Get(key).Get<bool>(); }

std::string text(const tinygltf::Value& v, const char* key) {
    return v.Has(key) && v.Get(key).IsString() ? v.Get(key).Get<std::string>() : std::string();
}

struct Walk {
    const tinygltf::Model& model;
    WorldModel& out;
    std::string& error;
    int depth = 0;

    bool node(int index, const Mat4& parent, int house, int state, int variant) {
        if (index < 0 || index >= static_cast<int>(model.nodes.size())) return fail("a node's child does not exist");
        if (++depth > 64) return fail("the nodes nest too deep (or in a circle)");
        const auto& n = model.nodes[static_cast<size_t>(index)];
        const Mat4 world = parent * nodeMatrix(n);
        const auto& x = n.extras;
        if (x.Has("scenes")) {
            if (variant >= 0) return fail("a part for some scenes lies inside another");
            variant = static_cast<int>(out.variants.size());
            out.variants.push_back({strings(x, "scenes"), strings(x, "replaces")});
        } else if (x.Has("replaces")) {
            return fail("a node replaces scene objects without naming its scenes");
        }
        if (const std::string h = text(x, "house"); !h.empty()) {
            house = static_cast<int>(out.houses.size());
            const Mat4 m = mirror(world);
            out.houses.push_back({h, {m.at(0, 3), m.at(1, 3), m.at(2, 3)}});
        }
        if (const std::string s = text(x, "state"); !s.empty()) {
            state = s == "intact" ? 0 : s == "damaged" ? 1 : s == "wrecked" ? 2 : -2;
            if (state < 0 || house < 0) return fail("a state node is not a known state of a house");
        }
        if (n.mesh >= 0) {
            if (n.mesh >= static_cast<int>(out.meshes.size())) return fail("a node's mesh does not exist");
            WorldPiece p;
            p.mesh = n.mesh;
            p.world = mirror(world);
            p.house = house;
            p.state = house >= 0 ? std::max(state, 0) : -1;
            p.walls = flag(x, "walls");
            p.ground = flag(x, "ground");
            p.minor = flag(x, "minor");
            p.variant = variant;
            for (float v : p.world.m)
                if (!std::isfinite(v)) return fail("a node's transform is not finite");
            out.pieces.push_back(p);
        }
        for (int c : n.children)
            if (!node(c, world, house, state, variant)) return false;
        --depth;
        return true;
    }
    bool fail(const char* why) {
        error = why;
        return false;
    }
};

bool convert(const tinygltf::Model& model, WorldModel& out, std::string& error) {
    Reader rd{model, error};
    if (text(model.asset.extras, "kind") != "world") return rd.fail("the file", "is not a map's model (extras kind world)");
    out.generator = model.asset.generator;
    out.source = text(model.asset.extras, "source");
    out.scenes = strings(model.asset.extras, "scenes");

    for (const auto& im : model.images) {
        if (im.width <= 0 || im.height <= 0 || im.component != 4 ||
            im.image.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * 4)
            return rd.fail("image " + im.name, "has no pixels");
        out.images.push_back({im.width, im.height, im.image});
    }
    auto imageOf = [&](int texture, int& image) {
        if (texture < 0) return true;
        if (texture >= static_cast<int>(model.textures.size())) return false;
        const int src = model.textures[static_cast<size_t>(texture)].source;
        if (src < 0 || src >= static_cast<int>(out.images.size())) return false;
        image = src;
        return true;
    };
    for (const auto& m : model.materials) {
        WorldMaterial w;
        w.name = m.name;
        const auto& pbr = m.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            w.baseFactor = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                            static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
        w.roughness = static_cast<float>(pbr.roughnessFactor);
        if (!imageOf(pbr.baseColorTexture.index, w.baseImage) || !imageOf(m.normalTexture.index, w.normalImage) ||
            !imageOf(pbr.metallicRoughnessTexture.index, w.roughImage))
            return rd.fail("material " + m.name, "names a texture or image that does not exist");
        out.materials.push_back(std::move(w));
    }

    std::vector<float> pos, nor, uv;
    std::vector<uint32_t> idx;
    for (const auto& mesh : model.meshes) {
        WorldMesh wm;
        wm.name = mesh.name;
        for (const auto& prim : mesh.primitives) {
            if (prim.mode != TINYGLTF_MODE_TRIANGLES) return rd.fail("mesh " + mesh.name, "is not made of triangles");
            auto attr = [&](const char* n) {
                auto it = prim.attributes.find(n);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            if (!rd.read(attr("POSITION"), 3, &pos, nullptr, "POSITION") || !rd.read(attr("NORMAL"), 3, &nor, nullptr, "NORMAL") ||
                !rd.read(attr("TEXCOORD_0"), 2, &uv, nullptr, "TEXCOORD_0"))
                return rd.fail("mesh " + mesh.name + ": " + error, "");
            const size_t count = pos.size() / 3;
            if (count == 0 || nor.size() != count * 3 || uv.size() != count * 2)
                return rd.fail("mesh " + mesh.name, "has attributes of different lengths");
            if (prim.material < 0 || prim.material >= static_cast<int>(out.materials.size()))
                return rd.fail("mesh " + mesh.name, "has a primitive without a material");
            if (prim.indices < 0 || !rd.read(prim.indices, 1, nullptr, &idx, "the indices"))
                return rd.fail("mesh " + mesh.name, "has no readable indices");
            if (idx.empty() || idx.size() % 3) return rd.fail("mesh " + mesh.name, "has indices that are not whole triangles");
            WorldPrimitive p;
            p.material = prim.material;
            p.vertices.resize(count);
            p.lo = {1e30f, 1e30f, 1e30f};
            p.hi = {-1e30f, -1e30f, -1e30f};
            for (size_t i = 0; i < count; ++i) {
                WorldVertex& v = p.vertices[i];
                v.position[0] = -pos[i * 3];
                v.position[1] = pos[i * 3 + 1];
                v.position[2] = pos[i * 3 + 2];
                v.normal[0] = -nor[i * 3];
                v.normal[1] = nor[i * 3 + 1];
                v.normal[2] = nor[i * 3 + 2];
                v.uv[0] = uv[i * 2];
                v.uv[1] = uv[i * 2 + 1];
                p.lo = {std::min(p.lo.x, v.position[0]), std::min(p.lo.y, v.position[1]), std::min(p.lo.z, v.position[2])};
                p.hi = {std::max(p.hi.x, v.position[0]), std::max(p.hi.y, v.position[1]), std::max(p.hi.z, v.position[2])};
            }
            p.indices.resize(idx.size());
            for (size_t i = 0; i < idx.size(); i += 3)
                for (int k = 0; k < 3; ++k) {
                    // The mirror turns the winding round.
                    const uint32_t vi = idx[i + static_cast<size_t>(k == 0 ? 0 : 3 - k)];
                    if (vi >= count) return rd.fail("mesh " + mesh.name, "has indices past its vertices");
                    p.indices[i + static_cast<size_t>(k)] = vi;
                }
            wm.primitives.push_back(std::move(p));
        }
        out.meshes.push_back(std::move(wm));
    }
    if (out.meshes.empty()) return rd.fail("the file", "has no meshes");

    Walk walk{model, out, error};
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (sceneIndex >= static_cast<int>(model.scenes.size())) return rd.fail("the file", "has no scene");
    for (int root : model.scenes[static_cast<size_t>(sceneIndex)].nodes)
        if (!walk.node(root, Mat4::identity(), -1, -1, -1)) return false;
    if (out.pieces.empty()) return rd.fail("the file", "places no meshes");
    for (WorldPiece& p : out.pieces) {
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const WorldPrimitive& pr : out.meshes[static_cast<size_t>(p.mesh)].primitives) {
            lo = {std::min(lo.x, pr.lo.x), std::min(lo.y, pr.lo.y), std::min(lo.z, pr.lo.z)};
            hi = {std::max(hi.x, pr.hi.x), std::max(hi.y, pr.hi.y), std::max(hi.z, pr.hi.z)};
        }
        p.centre = p.world.transformPoint((lo + hi) * 0.5f);
        float scale = 0;
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, std::sqrt(p.world.at(0, c) * p.world.at(0, c) + p.world.at(1, c) * p.world.at(1, c) +
                                              p.world.at(2, c) * p.world.at(2, c)));
        p.radius = 0.5f * (hi - lo).length() * scale;
    }
    return true;
}

}  // namespace

bool WorldModel::dresses(const std::string& scene) const {
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

int WorldModel::variantFor(const std::string& scene) const {
    for (size_t i = 0; i < variants.size(); ++i)
        if (std::find(variants[i].scenes.begin(), variants[i].scenes.end(), scene) != variants[i].scenes.end())
            return static_cast<int>(i);
    return -1;
}

bool loadWorldModel(std::span<const uint8_t> glb, WorldModel& out, std::string& error) {
    out = {};
    error.clear();
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(decodeImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok = !glb.empty() && loader.LoadBinaryFromMemory(&model, &err, &warn, glb.data(), static_cast<unsigned>(glb.size()));
    if (!ok) {
        error = err.empty() ? "not a glTF binary file" : err;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        out = {};
        return false;
    }
    if (!convert(model, out, error)) {
        out = {};
        return false;
    }
    return true;
}

bool loadWorldModel(const std::string& path, WorldModel& out, std::string& error) {
    std::string data;
    if (!readAssetFile(path, data, error)) {
        out = {};
        return false;
    }
    if (!loadWorldModel(assetBytes(data), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

HouseState houseStateFor(const CharacterView& house) {
    if (house.dead || house.health <= 0) return HouseState::Wrecked;
    return house.fraction() > 0.5f ? HouseState::Intact : HouseState::Damaged;
}

}  // namespace dw::client
