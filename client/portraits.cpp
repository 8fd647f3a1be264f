#include "client/portraits.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/animation.h"
#include "client/figure_source.h"
#include "client/mesh.h"
#include "client/renderer.h"
#include "client/shaders.h"
#include "engine/core/character_view.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/data/scene_loader.h"

namespace dw::client {

namespace {

// A figure with no body of the kit (the roster's figures) is as tall as its meshes reach.
float meshTop(const std::vector<SourceMesh>& meshes) {
    float top = 0;
    for (const SourceMesh& m : meshes) {
        // Planes don't count towards the height.
        if (m.shape == Shape::Plane) continue;
        const float size[3] = {m.size.x, m.size.y, m.size.z};
        float reach = 0;
        // Half the mesh's vertical extent: row 1 of the matrix says how much each local axis
        // contributes to y, whatever the rotation. An upright box 0.5 high centred at 1.5 tops out
        // at 1.75.
        for (int c = 0; c < 3; ++c) reach += 0.5f * std::fabs(m.local.at(1, c)) * std::fabs(size[c]);
        top = std::max(top, m.local.at(1, 3) + reach);
    }
    // Keeps the height plausible: a top of 3.0 becomes 2.6, while 0.3, or no meshes at all, gives
    // 1.8.
    return top > 0.5f ? std::min(top, 2.6f) : 1.8f;
}

// Portraits are close-ups: round shapes get more sides than in a crowd.
Mesh fineMesh(const ShapeFit& f) {
    // These four shapes get explicit side counts; the rest use the ordinary mesh.
    switch (static_cast<Shape>(f.shape)) {
        case Shape::Sphere: return makeSphere(32, 20);
        case Shape::Capsule: return makeCapsule(f.capsuleRatio, 32, 20);
        case Shape::Cylinder: return makeCylinder(32);
        case Shape::Cone: return makeCone(32);
        default: return makeMesh(f);
    }
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

// Vertices are six floats, position then normal, matching locations 0 and 1 of the portrait vertex
// shader. The index buffer's binding is stored in the vertex array, so draw() needs to bind only
// that.
GpuMesh upload(const Mesh& m) {
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(float)), m.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(m.indices.size());
    // Unbound so that later index buffer bindings don't change this vertex array.
    glBindVertexArray(0);
    return g;
}

// GL objects that live only while the portraits are drawn.
struct Scratch {
    // Zero means not created yet, so the destructor can clean up after draw() returns at whatever
    // stage. The colour texture isn't held here because it must outlive a successful drawing.
    GLuint program = 0, fbo = 0, depth = 0;
    std::unordered_map<int, GpuMesh> meshes;
    ~Scratch() {
        for (auto& [key, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        if (program) glDeleteProgram(program);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (depth) glDeleteRenderbuffers(1, &depth);
    }
};

}  // namespace

// Hero numbers start at 1: hero 3 gives menu_hero3, wave_hero3 and kit_hero3.
std::array<std::string, 3> heroTemplates(int hero) {
    const std::string n = std::to_string(hero);
    return {"menu_hero" + n, "wave_hero" + n, "kit_hero" + n};
}

// Tries the templates in order and moves on to the next whenever one gives no usable figure. `out`
// is written only once a body has been found, so a false return leaves it untouched.
bool heroFigure(Engine& engine, int hero, HeroFigure& out) {
    for (const std::string& name : heroTemplates(hero)) {
        // A missing template is passed over silently; one that exists but fails to build is
        // reported below.
        if (!std::filesystem::is_regular_file(engine.contentDir() / "templates" / (name + ".json"))) continue;
        // One copy of the template in a scene of its own that never goes live:
        // built as a match builds it, and nothing of it runs.
        const std::string text = R"({"objects": [{"name": "Portrait", "template": ")" + name + R"("}]})";
        std::string error;
        std::unique_ptr<Scene> scene = buildSceneFromText(engine, "portrait", "the portrait of " + name, text, error);
        if (!scene) {
            std::fprintf(stderr, "duskward: no portrait from %s (%s)\n", name.c_str(), error.c_str());
            continue;
        }
        const SceneObject* root = scene->findPath("Portrait");
        if (!root) continue;
        SourceSet src;
        gatherSources(*root, src);
        CharacterView view;
        // A presenter supplies the name, height and structure flag; without one the height is
        // estimated from the meshes.
        if (const CharacterPresenter* p = characterPresenter(*root)) p->present(view);
        else view.height = meshTop(src.meshes);
        // Structures have no head and shoulders to show.
        if (view.structure) continue;
        std::vector<MeshRole> roles;
        // The same seed feeds the look and the animator, so both come out the same each time for
        // the same name and meshes.
        const uint32_t seed = figureSeed(view.name, src);
        FigureLook look = lookFromMeshes(src.meshes, view.height, seed, &roles);
        if (std::find(roles.begin(), roles.end(), MeshRole::Body) == roles.end()) continue;
        out.look = std::move(look);
        // Takes the build from out.look, since the local look has just been moved from.
        out.skeleton = makeSkeleton(out.look.build);
        const Animator atRest(seed);
        // The identity root leaves the figure at the origin, where portraitCamera() expects it.
        solvePose(out.skeleton, atRest.pose(out.look.style, out.look.build.height), Mat4::identity(), out.joints);
        out.from = name;
        return true;
    }
    return false;
}

PortraitCamera portraitCamera(const HeroFigure& fig) {
    const float h = fig.skeleton.build.height;
    // Element 13 of the column-major matrix is the y translation, here the joint's height.
    auto jointY = [&](Bone b) { return fig.joints[static_cast<size_t>(boneIndex(b))].m[13]; };
    const float shoulders = std::max(jointY(Bone::UpperArmL), jointY(Bone::UpperArmR));
    // From just above the hair or headgear (a tall hat no more than a head
    // high) down to the chest below the shoulders.
    const float head = std::max(0.1f * h, h - shoulders);
    DrawList parts;
    buildFigure(fig.look, fig.skeleton, fig.joints, FigureDraw{}, parts);
    // Starts at the body's height, so parts can raise the crown but not lower it.
    float crown = h;
    for (const DrawPart& p : parts) {
        const float size[3] = {p.size.x, p.size.y, p.size.z};
        float reach = 0;
        for (int c = 0; c < 3; ++c) reach += 0.5f * std::fabs(p.world.at(1, c)) * std::fabs(size[c]);
        crown = std::max(crown, p.world.m[13] + reach);
    }
    // With h 1.8, shoulders 1.4 and no headgear, head is 0.4, top 1.88 and bottom 1.2. A hat
    // reaching 2.3 is cut off at 1.94, which puts top at 2.02.
    const float top = std::min(crown, h + 0.35f * head) + 0.2f * head, bottom = shoulders - 0.5f * head;
    const float half = 0.5f * (top - bottom), fov = 24.0f, turn = 20.0f;
    // The distance at which the span from bottom to top exactly fills the view: half of 0.34 at 24
    // degrees gives about 1.6.
    const float distance = half / std::tan(0.5f * fov * kDeg2Rad);
    const Vec3 centre{0, 0.5f * (top + bottom), 0};
    PortraitCamera cam;
    // The eye moves out along the figure's facing direction, swung by `turn`; adding 180 degrees
    // to the same turn makes the camera look back at the centre.
    cam.eye = centre + Quat::angleAxis(turn, Vec3::up()) * Vec3{0, 0, distance};
    cam.viewProj = Mat4::perspective(fov, 1.0f, 0.05f, distance + 3.0f) *
                   Mat4::view(cam.eye, Quat::angleAxis(180.0f + turn, Vec3::up()));
    return cam;
}

const char* PortraitAtlas::vertexShader() { return shaders::portraitVert; }
const char* PortraitAtlas::fragmentShader() { return shaders::portraitFrag; }

PortraitAtlas::~PortraitAtlas() {
    // The name may have gone with its context, hence the check. An atlas without a texture makes
    // no GL call here.
    if (texture_ && glIsTexture(texture_)) glDeleteTextures(1, &texture_);
}

// An attempt that left no texture also counts as current, so a failed drawing isn't tried again on
// the next call.
bool PortraitAtlas::current() const { return drawn_ && (texture_ == 0 || glIsTexture(texture_)); }

void PortraitAtlas::prepare(Engine& engine, bool es) {
    if (current()) return;
    // Read once even if the texture is lost later. Index i holds hero i + 1.
    if (!looksRead_) {
        for (int i = 0; i < kHeroes; ++i) known_[static_cast<size_t>(i)] = heroFigure(engine, i + 1, figures_[static_cast<size_t>(i)]);
        looksRead_ = true;
    }
    // A texture that is gone went with its context: its name means nothing now.
    texture_ = 0;
    // Set before drawing, so that a failure is remembered as well.
    drawn_ = true;
    // With no look known there is nothing to draw; texture_ stays 0 and cell() returns false.
    if (std::none_of(known_.begin(), known_.end(), [](bool k) { return k; })) return;
    // Draw and read bindings are saved separately because they may differ, and draw() replaces
    // both. They are restored after draw() returns, when its own framebuffer is already deleted.
    GLint drawWas = 0, readWas = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawWas);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readWas);
    if (draw(es)) ++drawings_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawWas));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readWas));
}

bool PortraitAtlas::cell(int hero, Rect& uv) const {
    if (hero < 1 || hero > kHeroes || !texture_ || !known_[static_cast<size_t>(hero - 1)]) return false;
    // Position and size as fractions of the texture: hero 3 starts at 2/7 and is 1/7 wide.
    uv = {static_cast<float>(hero - 1) / kHeroes, 0, 1.0f / kHeroes, 1};
    return true;
}

// Every known hero into its cell, then the texture's mipmaps: the portraits
// are mostly drawn much smaller than their cells, and the mipmaps smooth
// their edges there.
bool PortraitAtlas::draw(bool es) {
    const int W = width(), H = height();
    Scratch s;
    std::string error;
    if (!Renderer::compileProgram(shaders::portraitVert, shaders::portraitFrag, es, s.program, &error)) {
        std::fprintf(stderr, "duskward: no hero portraits (%s)\n", error.c_str());
        return false;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &s.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glGenRenderbuffers(1, &s.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "duskward: no hero portraits (their target is incomplete)\n");
        glDeleteTextures(1, &tex);
        return false;
    }

    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(s.program);
    const GLint uViewProj = glGetUniformLocation(s.program, "uViewProj"), uModel = glGetUniformLocation(s.program, "uModel"),
                uColor = glGetUniformLocation(s.program, "uColor"), uGlow = glGetUniformLocation(s.program, "uGlow"),
                uEye = glGetUniformLocation(s.program, "uEye");
    DrawList parts;
    for (int i = 0; i < kHeroes; ++i) {
        if (!known_[static_cast<size_t>(i)]) continue;
        const HeroFigure& fig = figures_[static_cast<size_t>(i)];
        glViewport(i * kCell, 0, kCell, kCell);
        glScissor(i * kCell, 0, kCell, kCell);
        const PortraitCamera cam = portraitCamera(fig);
        glUniformMatrix4fv(uViewProj, 1, GL_FALSE, cam.viewProj.m);
        glUniform3f(uEye, cam.eye.x, cam.eye.y, cam.eye.z);
        parts.clear();
        buildFigure(fig.look, fig.skeleton, fig.joints, FigureDraw{}, parts);
        for (const DrawPart& p : parts) {
            const ShapeFit fit = fitShape(static_cast<int>(p.shape), p.size);
            auto it = s.meshes.find(fit.meshKey);
            if (it == s.meshes.end()) it = s.meshes.emplace(fit.meshKey, upload(fineMesh(fit))).first;
            const Mat4 model = p.world * Mat4::trs({}, Quat::identity(), fit.scale);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, model.m);
            glUniform3f(uColor, p.color.r, p.color.g, p.color.b);
            glUniform1f(uGlow, p.glow);
            glBindVertexArray(it->second.vao);
            glDrawElements(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr);
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, tex);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    texture_ = tex;
    return true;
}

}  // namespace dw::client
