// The draw lists: the scene walked into instances, cameras, lines, texts and
// characters; the client's look added; culled and batched per camera.
#include "client/render_passes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/icons.h"
#include "client/pickups.h"
#include "client/screen_parts.h"
#include "client/text3d.h"
#include "engine/core/scene.h"

namespace dw::client {

// ------------------------------------------------------------------ collect


// Walks the active tree once, building world matrices on the way down: mesh
// instances by mesh (opaque and transparent apart), lines, 3D texts, cameras,
// and characters as their presenters show them.
struct Renderer::Impl::Walker {
    Impl& I;
    size_t order = 0;
    void walk(SceneObject* o, const Mat4& parent, int character, bool modelled = false) {
        if (!o->activeSelf()) return;
        Mat4 world = parent * Mat4::trs(o->localPosition(), o->localRotation(), o->localScale());
        if (character < 0) {
            if (const CharacterPresenter* p = characterPresenter(*o)) {
                character = I.addCharacter(*o, *p, world);
                I.look.addCharacter(*o, I.characters.back().view);
            } else if (isPickup(*o)) {
                world = Mat4::trs({0, pickupBob(*o, I.time), 0}, Quat::identity(), Vec3::one()) * world;
            }
        }
        // The map's model draws this object's meshes and those below it (or a house's, but for its effects).
        modelled = modelled || I.worldReplaces(o) ||
                   (character >= 0 && I.characters[static_cast<size_t>(character)].view.structure &&
                    I.worldHouseAt(I.characters[static_cast<size_t>(character)].position));
        for (auto& comp : o->components()) {
            Component* c = comp.get();
            if (!c->enabled) continue;
            if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
                if (modelled && !mr->emissive) {
                    I.look.sceneMesh(*mr, world);  // still the ground, a wall or the sun to the look
                    continue;
                }
                addMesh(*mr, world, character);
            } else if (auto* lr = dynamic_cast<LineRenderer*>(c)) {
                I.lines.push_back({lr, world});
            } else if (auto* t3 = dynamic_cast<Text3D*>(c)) {
                // A character's own name is drawn over its health bar already.
                bool isName = character >= 0 && !t3->text.empty() &&
                              t3->text == I.characters[static_cast<size_t>(character)].view.name;
                if (!isName) I.texts.push_back({t3, world, {world.m[12], world.m[13], world.m[14]}, character >= 0});
            } else if (auto* cam = dynamic_cast<Camera*>(c)) {
                I.cameras.push_back({cam, o->position(), o->rotation(), order++});
            }
        }
        for (SceneObject* ch : o->children()) walk(ch, world, character, modelled);
    }
    void addMesh(const MeshRenderer& mr, const Mat4& world, int character) {
        // The figure draws the body and weapons in their place.
        if (character >= 0 && I.look.replaced(&mr)) return;
        const float alpha = I.look.sceneMesh(mr, world);
        ShapeFit fit = fitShape(static_cast<int>(mr.shape), mr.size);
        if (fit.shape == static_cast<int>(Shape::Cylinder) && mr.color.a * alpha < 0.999f) {
            // A wide translucent wall round an area: a curtain, seen from inside it too.
            auto across = [&](int c, float size) {
                return std::fabs(size) * std::sqrt(world.m[c * 4] * world.m[c * 4] + world.m[c * 4 + 1] * world.m[c * 4 + 1] +
                                                   world.m[c * 4 + 2] * world.m[c * 4 + 2]);
            };
            if (std::min(across(0, mr.size.x), across(2, mr.size.z)) >= kCurtainWidth) fit = curtainFit(mr.size);
        }
        if (!I.fits.count(fit.meshKey)) I.fits[fit.meshKey] = fit;
        Instance in;
        Mat4 m = world * Mat4::trs({}, Quat::identity(), fit.scale);
        std::memcpy(in.model, m.m, sizeof in.model);
        in.color[0] = mr.color.r; in.color[1] = mr.color.g;
        in.color[2] = mr.color.b; in.color[3] = mr.color.a * alpha;
        in.params[0] = mr.emissive ? 1.0f : 0.0f;
        // Ground: the map's planes and the flat slabs laid on them (roads).
        const bool ground = fit.shape == static_cast<int>(Shape::Plane) ||
                            (fit.shape == static_cast<int>(Shape::Box) && mr.size.y < 0.25f && mr.size.x >= 2 && mr.size.z >= 2);
        in.params[1] = ground ? 1.0f : 0.0f;
        in.params[2] = in.params[3] = 0;
        (in.color[3] < 0.999f ? I.transparent : I.opaque)[fit.meshKey].push_back(in);
        // Scenery casts into the shadow map: solid, not the ground, not up in the sky.
        if (character < 0 && !ground && !mr.emissive && in.color[3] >= 0.999f && Frustum::radius(in.model) > 0.3f &&
            in.model[13] < 14.0f) {
            I.casters[fit.meshKey].push_back(in);
            uint64_t h = I.casterSignature ^ static_cast<uint64_t>(fit.meshKey);
            for (int k : {12, 13, 14, 0, 5, 10}) {
                uint32_t u;
                std::memcpy(&u, &in.model[k], sizeof u);
                h = (h ^ u) * 1099511628211ull;
            }
            I.casterSignature = h;
        }
        if (character >= 0 && !mr.emissive) {
            // Top of the mesh's bounds: centre plus half the y-row extents.
            float top = m.m[13] + 0.5f * (std::fabs(m.m[1]) + std::fabs(m.m[5]) + std::fabs(m.m[9]));
            if (fit.shape == static_cast<int>(Shape::Plane)) top = m.m[13];
            auto& ch = I.characters[static_cast<size_t>(character)];
            ch.top = std::max(ch.top, top);
        }
    }
};

int Renderer::Impl::addCharacter(SceneObject& o, const CharacterPresenter& p, const Mat4& world) {
    CharacterItem& c = characters.emplace_back();
    c.object = &o;
    p.present(c.view);
    c.position = {world.m[12], world.m[13], world.m[14]};
    c.top = -1e30f;  // raised by the character's own meshes
    return static_cast<int>(characters.size() - 1);
}

void Renderer::Impl::collect(Frame& f) {
    time = f.engine.time();
    look.begin(time, f.scene);
    for (auto& [k, v] : casters) v.clear();
    casterSignature = 1469598103934665603ull;
    for (auto& [k, v] : opaque) v.clear();
    for (auto& [k, v] : transparent) v.clear();
    cameras.clear();
    lines.clear();
    texts.clear();
    characters.clear();
    if (f.scene) {
        Walker w{*this};
        for (SceneObject* root : f.scene->roots())
            if (!root->isTemplate()) w.walk(root, Mat4::identity(), -1);
    }
    // A character without meshes of its own: its height over its feet.
    for (auto& c : characters)
        if (c.top < -1e29f) c.top = c.position.y + c.view.height;
}

// ------------------------------------------------------------------ cameras


// Each camera's viewport and matrices, in depth order; a camera that a later
// full-screen camera paints over entirely is dropped. Character overlays
// follow the main camera, else the last full-screen one; the other partial
// views are insets (the minimap), framed on screen.
void Renderer::Impl::setUpCameras(Frame& f) {
    // Equal depths keep the scene's order (a stable sort, without its buffer).
    std::sort(cameras.begin(), cameras.end(), [](const CameraItem& a, const CameraItem& b) {
        return a.camera->depth != b.camera->depth ? a.camera->depth < b.camera->depth : a.order < b.order;
    });
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    const Camera* heroCam = f.scene ? Camera::main(*f.scene) : nullptr;
    // The player's field of view widens the match view (the main camera of a scene with a player) only.
    const Camera* matchCam = f.scene && f.scene->findWithTag("Player") ? heroCam : nullptr;
    for (CameraItem& ci : cameras) {
        Camera& cam = *ci.camera;
        // The main camera is drawn from in front of any wall at the hero's back.
        if (&cam == heroCam && !cam.orthographic) ci.position = look.eyeFor(ci.position);
        ci.fov = std::clamp(cam.fieldOfView * (&cam == matchCam ? f.fovScale : 1.0f), 1.0f, 179.0f);
        // A camera framed by a widget (the minimap) draws inside it (client/screen_parts.h).
        ci.vp = cam.viewportFrame ? cameraViewport(cam, uiOf(f), f.width, f.height)
                                  : Rect{cam.viewport.x * W, cam.viewport.y * H, cam.viewport.w * W, cam.viewport.h * H};
        ci.full = ci.vp.x <= 0.5f && ci.vp.y <= 0.5f && ci.vp.x + ci.vp.w >= W - 0.5f && ci.vp.y + ci.vp.h >= H - 0.5f;
        float aspect = std::max(1.0f, ci.vp.w) / std::max(1.0f, ci.vp.h);
        float nearZ = std::max(0.01f, cam.nearClip), farZ = std::max(nearZ + 0.1f, cam.farClip);
        Mat4 proj = cam.orthographic ? Mat4::orthographic(std::max(0.01f, cam.orthographicSize), aspect, nearZ, farZ)
                                     : Mat4::perspective(ci.fov, aspect, nearZ, farZ);
        ci.viewProj = proj * Mat4::view(ci.position, ci.rotation);
    }
    for (size_t i = 0; i < cameras.size();) {
        bool covered = cameras[i].vp.w < 1 || cameras[i].vp.h < 1;
        for (size_t j = i + 1; j < cameras.size() && !covered; ++j) covered = cameras[j].full;
        if (covered) cameras.erase(cameras.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }

    Camera* mainCam = f.scene ? Camera::main(*f.scene) : nullptr;
    f.main = nullptr;
    insets.clear();
    for (const CameraItem& ci : cameras) {
        if (!ci.full) insets.push_back(ci.vp);
        if (ci.camera == mainCam || (!(f.main && f.main->camera == mainCam) && ci.full)) f.main = &ci;
    }
    f.stats.cameras = static_cast<int>(cameras.size());
}

// ------------------------------------------------------------------ the client's look


// Figures, weapons in hand, effects and the far ground, built for the main
// camera and added to the frame's instances like the scene's own meshes.
constexpr size_t kPartsRoom = 1024;

void Renderer::Impl::addLook(Frame& f) {
    LookCamera cam;
    if (f.main && !f.main->camera->orthographic) {
        const CameraItem& ci = *f.main;
        cam.position = ci.position;
        cam.forward = ci.rotation * Vec3::forward();
        cam.pixelsPerMetre = ci.vp.h * 0.5f / std::tan(ci.fov * 0.5f * kDeg2Rad);
        cam.valid = true;
        cam.outdoors = look.outdoors(ci.position, ci.camera->background);
    }
    parts.clear();
    // Room for a crowd's figures and a fight's effects from the start: growing
    // the list mid-match is an allocation in the frame that first needs more.
    if (parts.capacity() < kPartsRoom) parts.reserve(kPartsRoom);
    look.build(cam, parts);
    for (const DrawPart& p : parts) {
        ShapeFit fit = fitShape(static_cast<int>(p.shape), p.size);
        if (!fits.count(fit.meshKey)) fits[fit.meshKey] = fit;
        Instance in;
        Mat4 m = p.world * Mat4::trs({}, Quat::identity(), fit.scale);
        std::memcpy(in.model, m.m, sizeof in.model);
        in.color[0] = p.color.r; in.color[1] = p.color.g;
        in.color[2] = p.color.b; in.color[3] = p.color.a;
        in.params[0] = p.glow;
        in.params[1] = p.ground;
        in.params[2] = p.minor ? 1.0f : 0.0f;
        in.params[3] = 0;
        (p.color.a < 0.999f ? transparent : opaque)[fit.meshKey].push_back(in);
    }
    // The sun's shadows, in the main view only: round the hero, else ahead of the camera.
    shadowCamera = nullptr;
    if (cam.valid && cam.outdoors && !shadowFailed) {
        if (!shadow.ready()) {
            std::string err;
            if (!shadow.init(quality.shadowMapSize, es, &err)) {
                std::fprintf(stderr, "duskward: no shadows (%s)\n", err.c_str());
                shadowFailed = true;
                return;
            }
        }
        shadowCamera = f.main;
        sunNow = lookOf(*f.main).air.sunDir;
        // One frame over the whole map; on the tiers that fit it to the view, a
        // tighter one over the ground ahead of the camera, moved in steps of a
        // quarter of it (each step draws the map again; texel-snapped, so shadows
        // that stay in it do not move).
        Vec3 lo, hi;
        look.groundBounds(lo, hi);
        Vec3 centre = (lo + hi) * 0.5f;
        float radius = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z));
        constexpr float kViewRadius = 45.0f;
        if (quality.fitShadowToView && radius > kViewRadius * 1.2f) {
            Vec3 ahead{cam.forward.x, 0, cam.forward.z};
            const float flat = ahead.length();
            ahead = flat > 1e-3f ? ahead / flat : Vec3{0, 0, 1};
            const Vec3 from = look.hasPlayer() ? look.heroPosition() : cam.position;
            const Vec3 focus = from + ahead * (kViewRadius * 0.5f);
            const float step = kViewRadius * 0.25f;
            centre = {std::round(focus.x / step) * step, look.groundHeight(), std::round(focus.z / step) * step};
            radius = kViewRadius;
            uint32_t c[2];
            std::memcpy(&c[0], &centre.x, sizeof c[0]);
            std::memcpy(&c[1], &centre.z, sizeof c[1]);
            casterSignature = (casterSignature ^ c[0] ^ (uint64_t(c[1]) << 32)) * 1099511628211ull;
        }
        shadowLight = shadowMatrix(sunNow, centre, radius, shadow.size());
        shadowTexelMetres = 2.0f * radius / static_cast<float>(shadow.size());
        uint32_t u[3];
        std::memcpy(u, &sunNow, sizeof u);
        casterSignature = (casterSignature ^ u[0] ^ (uint64_t(u[1]) << 21) ^ (uint64_t(u[2]) << 42)) * 1099511628211ull;
    }
}

// ------------------------------------------------------------------ cull and batch


// For each camera, the instances its frustum sees, by mesh and (for round
// shapes) by level of detail from their size on screen, packed batch after
// batch into one buffer: opaque first, then transparent.
// Room for a crowd in view from the start, as for the look's parts.
constexpr size_t kPackedRoom = 2048;

void Renderer::Impl::cullAndBatch(Frame& f) {
    packed.clear();
    if (packed.capacity() < kPackedRoom) packed.reserve(kPackedRoom);
    batches.clear();
    std::vector<int>(&keys)[2] = batchKeys;
    size_t all = 0;
    for (int pass = 0; pass < 2; ++pass) {
        keys[pass].clear();
        for (auto& [k, v] : pass == 0 ? opaque : transparent) {
            if (!v.empty()) keys[pass].push_back(k);
            all += v.size();
        }
        std::sort(keys[pass].begin(), keys[pass].end());
    }
    // Room for every camera seeing everything: the buffer grows with the
    // scene, never because a view turned towards more of it.
    packed.reserve(all * cameras.size());
    for (CameraItem& ci : cameras) {
        Frustum fr(ci.viewProj);
        const Camera& cam = *ci.camera;
        // Pixels per metre at one metre (perspective) or anywhere (orthographic).
        float pxPerMetre = cam.orthographic ? ci.vp.h * 0.5f / std::max(0.01f, cam.orthographicSize)
                                            : ci.vp.h * 0.5f / std::tan(ci.fov * 0.5f * kDeg2Rad);
        auto detailOf = [&](const Instance& in) {
            float r = Frustum::radius(in.model) * pxPerMetre;
            if (!cam.orthographic) {
                Vec3 d{in.model[12] - ci.position.x, in.model[13] - ci.position.y, in.model[14] - ci.position.z};
                r /= std::max(0.1f, d.length());
            }
            return r < 12.0f ? 2 : r < 28.0f ? 1 : 0;
        };
        ci.batchFirst = batches.size();
        for (int pass = 0; pass < 2; ++pass)
            for (int k : keys[pass]) {
                bool round = fits[k].round();
                // By form (round shapes by their size on screen) and by kind of surface (its program).
                for (auto& b : buckets) b.clear();
                for (const Instance& in : (pass == 0 ? opaque : transparent)[k])
                    if (fr.sees(in.model) && !(cam.orthographic && in.params[2] > 0.5f))
                        buckets[(round ? detailOf(in) : 0) * 3 + in.look()].push_back(in);
                for (int detail = 0; detail < (round ? 3 : 1); ++detail) {
                    int key = k + detail * kLowDetailKey;
                    if (detail && !fits.count(key)) {
                        ShapeFit low = fits[k];
                        low.detail = detail;
                        fits[key] = low;
                    }
                    for (int look = 0; look < 3; ++look) {
                        const auto& b = buckets[detail * 3 + look];
                        if (b.empty()) continue;
                        batches.push_back({key, packed.size(), b.size(), pass == 1, look});
                        packed.insert(packed.end(), b.begin(), b.end());
                    }
                }
            }
        ci.batchCount = batches.size() - ci.batchFirst;
    }
    f.stats.instances = static_cast<int>(packed.size());
}

// ------------------------------------------------------------------ portraits


// The heroes' portraits are drawn (into their own texture) before the frame
// draws anything: in the first frame of a scene that holds one, shown or not
// (so that the drawing goes with the scene's loading, not with opening the
// screen that shows it), and again if the GL context lost them.
void Renderer::Impl::preparePortraits(Frame& f) {
    if (portraits.current() || !f.scene) return;
    const bool lost = portraits.drawings() > 0;
    if (!lost && f.scene == portraitScene.scene && f.scene->name() == portraitScene.name &&
        f.scene->objectCount() == portraitScene.objects)
        return;
    portraitScene = {f.scene, f.scene->name(), f.scene->objectCount()};
    for (const Image* im : f.scene->findComponentsOf<Image>(true)) {
        int hero = 0;
        if (iconOf(*im, &hero) == Icon::Portrait && hero > 0) {
            portraits.prepare(f.engine, es);
            return;
        }
    }
}

}  // namespace dw::client
