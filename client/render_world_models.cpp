// The maps' static models: read once from content/art, the one that dresses
// the scene uploaded when the scene is met, and drawn instanced by mesh
// through prop.frag.glsl, with the scene's sun, sky light, fog and shadow.
#include "client/render_passes.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "client/shaders.h"
#include "engine/core/scene.h"

namespace dw::client {

namespace {

// The scenes a map's model dresses, from its JSON alone (none: not a map's
// model); a file is read whole only when a scene it dresses is met.
std::vector<std::string> scenesDressed(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[20] = {};
    if (!in.read(head, sizeof head)) return {};
    uint32_t length = 0;
    std::memcpy(&length, head + 12, 4);
    if (length > (16u << 20)) return {};
    std::string json(length, '\0');
    if (!in.read(json.data(), length)) return {};
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    std::vector<std::string> out;
    if (!doc.is_object() || !doc.contains("asset")) return out;
    const auto& extras = doc["asset"].value("extras", nlohmann::json::object());
    if (!extras.is_object() || extras.value("kind", "") != "world" || !extras.contains("scenes") ||
        !extras["scenes"].is_array())
        return out;
    for (const auto& s : extras["scenes"])
        if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

// `coarse`: the nearest texel of the nearest level, for the ground (a software
// GL pays dearly for filtering the pixels that fill most of the screen).
void texture(GlTexture& t, int w, int h, const uint8_t* rgba, bool coarse = false) {
    t = GlTexture::make();
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, coarse ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, coarse ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

constexpr GLint kBaseUnit = 3, kNormalUnit = 4, kRoughUnit = 5;  // 0: the glyph atlas, 1: the shadow map, 2: the sky

}  // namespace

bool Renderer::Impl::initWorldModels(std::string* error) {
    const char* const defines[4] = {"", "#define LOOK_SHADOW 1\n", "#define LOOK_GROUND 1\n",
                                    "#define LOOK_GROUND 1\n#define LOOK_SHADOW 1\n"};
    for (int i = 0; i < 4; ++i) {
        MeshProgram& m = world.programs[i];
        if (!Renderer::compileProgram(shaders::propVert, shaders::propFrag, es, m.id.put(), error, defines[i])) return false;
        m.locate();
        glUniform1i(glGetUniformLocation(m.id, "uBaseMap"), kBaseUnit);
        glUniform1i(glGetUniformLocation(m.id, "uNormalMap"), kNormalUnit);
        glUniform1i(glGetUniformLocation(m.id, "uRoughMap"), kRoughUnit);
        world.uTint[i] = glGetUniformLocation(m.id, "uTint");
    }
    glUseProgram(0);
    const uint8_t white[4] = {255, 255, 255, 255}, flat[4] = {128, 128, 255, 255};
    texture(world.white, 1, 1, white);
    texture(world.flatNormal, 1, 1, flat);
    return true;
}

bool Renderer::Impl::worldHouseAt(Vec3 feet) const {
    if (world.active < 0) return false;
    for (const WorldHouse& h : world.files[static_cast<size_t>(world.active)].houses) {
        const float dx = h.position.x - feet.x, dz = h.position.z - feet.z;
        if (dx * dx + dz * dz < 1.0f) return true;
    }
    return false;
}

void Renderer::Impl::meetWorldModels(Frame& f, bool on) {
    WorldModels& W = world;
    if (!on || !f.scene) {
        W.active = -1;
        W.met = {};
        W.primitives.clear();
        W.textures.clear();
        W.replaced.clear();
        return;
    }
    if (!W.read) {
        W.read = true;
        std::error_code ec;
        std::vector<std::filesystem::path> paths;
        for (const auto& e : std::filesystem::directory_iterator(f.engine.contentDir() / "art", ec))
            if (e.path().extension() == ".glb") paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths)
            if (auto scenes = scenesDressed(p); !scenes.empty()) {
                W.files.emplace_back().scenes = std::move(scenes);
                W.paths.push_back(p.string());
                W.loaded.push_back(0);
            }
    }
    // A new scene: the model that dresses it, uploaded, and the objects it stands in for.
    // (Not by its count of objects: that changes with every enemy that comes or goes.)
    if (W.met.scene != f.scene || W.met.name != f.scene->name()) {
        W.met = {f.scene, f.scene->name()};
        int found = -1;
        for (size_t i = 0; i < W.files.size() && found < 0; ++i)
            if (W.files[i].dresses(f.scene->name())) found = static_cast<int>(i);
        if (found >= 0 && W.loaded[static_cast<size_t>(found)] == 0) {
            std::string error;
            const bool ok = loadWorldModel(W.paths[static_cast<size_t>(found)], W.files[static_cast<size_t>(found)], error);
            W.loaded[static_cast<size_t>(found)] = ok ? 1 : -1;
            if (!ok) std::fprintf(stderr, "duskward: map model skipped (%s)\n", error.c_str());
        }
        if (found >= 0 && W.loaded[static_cast<size_t>(found)] < 0) found = -1;
        if (found != W.active) {
            W.primitives.clear();
            W.meshFirst.clear();
            W.textures.clear();
            W.built = false;
            W.active = found;
            if (found >= 0) {
                const WorldModel& m = W.files[static_cast<size_t>(found)];
                std::vector<bool> ground(m.images.size(), false);
                for (const WorldPiece& p : m.pieces)
                    if (p.ground)
                        for (const WorldPrimitive& pr : m.meshes[static_cast<size_t>(p.mesh)].primitives)
                            if (const int b = m.materials[static_cast<size_t>(pr.material)].baseImage; b >= 0)
                                ground[static_cast<size_t>(b)] = true;
                for (size_t i = 0; i < m.images.size(); ++i)
                    texture(W.textures.emplace_back(), m.images[i].width, m.images[i].height, m.images[i].rgba.data(), ground[i]);
                if (!W.instances) W.instances = GlBuffer::make();
                for (const WorldMesh& mesh : m.meshes) {
                    W.meshFirst.push_back(W.primitives.size());
                    for (const WorldPrimitive& p : mesh.primitives) {
                        WorldModels::Primitive& g = W.primitives.emplace_back();
                        g.vao = GlVertexArray::make();
                        glBindVertexArray(g.vao);
                        g.vbo = GlBuffer::make();
                        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
                        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.vertices.size() * sizeof(WorldVertex)),
                                     p.vertices.data(), GL_STATIC_DRAW);
                        const GLsizei stride = sizeof(WorldVertex);
                        glEnableVertexAttribArray(0);
                        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(WorldVertex, position)));
                        glEnableVertexAttribArray(1);
                        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(WorldVertex, normal)));
                        glEnableVertexAttribArray(6);
                        glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(WorldVertex, uv)));
                        g.ibo = GlBuffer::make();
                        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
                        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.indices.size() * sizeof(uint32_t)),
                                     p.indices.data(), GL_STATIC_DRAW);
                        for (GLuint a = 2; a <= 5; ++a) {
                            glEnableVertexAttribArray(a);
                            glVertexAttribDivisor(a, 1);
                        }
                        glBindVertexArray(0);
                        g.indexCount = static_cast<GLsizei>(p.indices.size());
                        g.vertexCount = static_cast<int>(p.vertices.size());
                        g.material = p.material;
                    }
                }
                W.meshFirst.push_back(W.primitives.size());
            }
        }
        W.built = false;
        W.variant = W.active >= 0 ? W.files[static_cast<size_t>(W.active)].variantFor(f.scene->name()) : -1;
    }
    // Looked up every frame: a scene loaded again may have the old one's address and name.
    W.replaced.clear();
    if (W.variant >= 0)
        for (const std::string& path : W.files[static_cast<size_t>(W.active)].variants[static_cast<size_t>(W.variant)].replaces)
            if (const SceneObject* o = f.scene->findPath(path)) W.replaced.push_back(o);
}

void Renderer::Impl::prepareWorldModels(Frame& f) {
    WorldModels& W = world;
    if (W.active < 0) {
        f.stats.worldPieces = 0;
        return;
    }
    const WorldModel& m = W.files[static_cast<size_t>(W.active)];

    // Each house's state from the structure standing on it; a house the match removed lies wrecked.
    W.states.assign(m.houses.size(), HouseState::Wrecked);
    for (const CharacterItem& c : characters) {
        if (!c.view.structure) continue;
        for (size_t h = 0; h < m.houses.size(); ++h) {
            const float dx = m.houses[h].position.x - c.position.x, dz = m.houses[h].position.z - c.position.z;
            if (dx * dx + dz * dz < 1.0f) W.states[h] = houseStateFor(c.view);
        }
    }
    uint64_t sig = 1469598103934665603ull;
    for (HouseState s : W.states) sig = (sig ^ static_cast<uint64_t>(s)) * 1099511628211ull;
    for (int i = 0; i < kHouseStates; ++i) f.stats.houses[i] = 0;
    for (HouseState s : W.states) ++f.stats.houses[static_cast<int>(s)];
    casterSignature = (casterSignature ^ sig) * 1099511628211ull;

    // The instances, rebuilt only when a house changes state: matrices by mesh, draws by material.
    if (!W.built || sig != W.signature) {
        W.built = true;
        W.signature = sig;
        W.matrices.clear();
        W.spheres.clear();
        W.draws.clear();
        int pieces = 0;
        for (size_t mesh = 0; mesh < m.meshes.size(); ++mesh) {
            for (int kind = 0; kind < 3; ++kind) {
                const size_t first = W.matrices.size() / 16;
                for (const WorldPiece& p : m.pieces) {
                    const int pieceKind = p.ground ? WorldModels::kGround : p.minor ? WorldModels::kMinor : WorldModels::kSolid;
                    if (p.mesh != static_cast<int>(mesh) || pieceKind != kind) continue;
                    if (p.variant >= 0 && p.variant != W.variant) continue;
                    if (p.house >= 0 && static_cast<int>(W.states[static_cast<size_t>(p.house)]) != p.state) continue;
                    W.matrices.insert(W.matrices.end(), p.world.m, p.world.m + 16);
                    W.spheres.insert(W.spheres.end(), {p.centre.x, p.centre.y, p.centre.z, p.radius});
                }
                const auto count = static_cast<GLsizei>(W.matrices.size() / 16 - first);
                if (!count) continue;
                pieces += count;
                for (size_t pr = W.meshFirst[mesh]; pr < W.meshFirst[mesh + 1]; ++pr)
                    W.draws.push_back({pr, first, count, kind});
            }
        }
        // Solids first, the ground they stand on last (what it hides is not shaded), each by material.
        std::stable_sort(W.draws.begin(), W.draws.end(), [&](const WorldModels::Draw& a, const WorldModels::Draw& b) {
            const bool ga = a.kind == WorldModels::kGround, gb = b.kind == WorldModels::kGround;
            if (ga != gb) return gb;
            return W.primitives[a.primitive].material < W.primitives[b.primitive].material;
        });
        glBindBuffer(GL_ARRAY_BUFFER, W.instances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(W.matrices.size() * sizeof(float)), W.matrices.data(),
                     GL_STATIC_DRAW);
        W.pieces = pieces;
    }
    f.stats.worldPieces = W.pieces;
}

void Renderer::Impl::drawWorldModels(Frame& f, const CameraItem& ci, const Atmosphere& a, bool shadowed) {
    WorldModels& W = world;
    if (W.active < 0 || W.draws.empty()) return;
    const WorldModel& m = W.files[static_cast<size_t>(W.active)];
    const bool above = ci.camera->orthographic;  // the minimap: houses and ground only
    // What stands between the main camera and the hero is left out, as the
    // scene's own scenery is faded (the ground and what spans the map stay).
    const size_t instances = W.spheres.size() / 4;
    W.hidden.assign(instances, 0);
    if (&ci == f.main && !above && look.hasPlayer()) {
        const Vec3 eye = ci.position, hero = look.heroPosition() + Vec3{0, 1.0f, 0};
        const Vec3 d = hero - eye;
        const float len2 = std::max(1e-4f, d.x * d.x + d.y * d.y + d.z * d.z);
        for (size_t i = 0; i < instances; ++i) {
            const float* s = &W.spheres[i * 4];
            if (s[3] > 8.0f) continue;
            const Vec3 c{s[0], s[1], s[2]};
            const float t = std::clamp(((c.x - eye.x) * d.x + (c.y - eye.y) * d.y + (c.z - eye.z) * d.z) / len2, 0.0f, 1.0f);
            const Vec3 q = eye + d * t - c;
            const float reach = s[3] * 0.8f + 0.3f;
            W.hidden[i] = t > 0.02f && t < 0.97f && q.x * q.x + q.y * q.y + q.z * q.z < reach * reach;
        }
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    int bound = -1, variant = -1;
    for (const WorldModels::Draw& d : W.draws) {
        if (above && d.kind == WorldModels::kMinor) continue;
        const WorldModels::Primitive& g = W.primitives[d.primitive];
        const int want = (d.kind == WorldModels::kGround ? 2 : 0) + (shadowed ? 1 : 0);
        if (want != variant) {
            variant = want;
            glUseProgram(W.programs[variant].id);
            setCameraUniforms(W.programs[variant], ci, a);
            bound = -1;
        }
        if (g.material != bound) {
            bound = g.material;
            const WorldMaterial& mat = m.materials[static_cast<size_t>(g.material)];
            auto bind = [&](GLint unit, int image, const GlTexture& fallback) {
                glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
                glBindTexture(GL_TEXTURE_2D, image >= 0 ? static_cast<GLuint>(W.textures[static_cast<size_t>(image)]) : static_cast<GLuint>(fallback));
            };
            bind(kBaseUnit, mat.baseImage, W.white);
            bind(kNormalUnit, mat.normalImage, W.flatNormal);
            bind(kRoughUnit, mat.roughImage, W.white);
            glUniform4f(W.uTint[variant], mat.baseFactor.r, mat.baseFactor.g, mat.baseFactor.b, mat.baseFactor.a);
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, W.instances);
        // The draw's instances in runs round the hidden ones.
        const size_t end = d.first + static_cast<size_t>(d.count);
        for (size_t from = d.first; from < end;) {
            while (from < end && W.hidden[from]) ++from;
            size_t to = from;
            while (to < end && !W.hidden[to]) ++to;
            if (to == from) break;
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                      reinterpret_cast<void*>((from * 16 + c * 4) * sizeof(float)));
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(to - from));
            ++drawCalls;
            f.stats.vertices += static_cast<long long>(g.vertexCount) * static_cast<long long>(to - from);
            from = to;
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glBindVertexArray(0);
}

// Into the sun's depth map (its program in use): everything but the ground.
void Renderer::Impl::drawWorldModelCasters() {
    WorldModels& W = world;
    if (W.active < 0) return;
    for (const WorldModels::Draw& d : W.draws) {
        if (d.kind == WorldModels::kGround) continue;
        const WorldModels::Primitive& g = W.primitives[d.primitive];
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, W.instances);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<void*>((d.first * 16 + c * 4) * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, d.count);
        ++drawCalls;
    }
    glBindVertexArray(0);
}

}  // namespace dw::client
