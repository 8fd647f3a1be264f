#include "client/scene_look.h"

#include <algorithm>
#include <cmath>

#include "client/weapon_models.h"
#include "engine/core/components.h"
#include "engine/core/object.h"

namespace dw::client {

namespace {

Vec3 translation(const Mat4& m) { return {m.m[12], m.m[13], m.m[14]}; }

// World half extents of a shape of `size` placed by `world`.
Vec3 halfExtents(const Mat4& world, Vec3 size) {
    const float sz[3] = {size.x, size.y, size.z};
    Vec3 h{};
    float* out[3] = {&h.x, &h.y, &h.z};
    // Sums the absolute share of each local axis, which gives the world-aligned box around a
    // turned shape: size 2×1×4 turned 90° about y has half extents 2, 0.5, 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) *out[r] += 0.5f * std::fabs(world.at(r, c)) * std::fabs(sz[c]);
    return h;
}

template <class Set> void collectRenderers(const SceneObject& o, Set& out) {
    for (auto& c : o.components())
        if (auto* mr = dynamic_cast<const MeshRenderer*>(c.get())) out.insert(mr);
    for (const SceneObject* ch : o.children()) collectRenderers(*ch, out);
}

// Whether the segment a → b passes within `r` of `c`, away from b's end.
bool segmentNear(Vec3 a, Vec3 b, Vec3 c, float r) {
    Vec3 d = b - a;
    float dd = dot(d, d);
    if (dd < 1e-8f) return false;
    float t = std::clamp(dot(c - a, d) / dd, 0.0f, 1.0f);
    // A clamped t of 0 means the nearest point is a itself, so `c` is beside or behind the start.
    // The last 5% is left out too: on a 10 m segment, the final 0.5 m before b.
    if (t <= 0.0f || t >= 0.95f) return false;
    Vec3 p = a + d * t - c;
    return dot(p, p) < r * r;
}

}  // namespace

void SceneLook::begin(double time, const Scene* scene) {
    scene_ = scene;
    surfaces_.clear();
    curtainCount_ = 0;
    dt_ = last_ < 0 ? 0.0f : static_cast<float>(std::clamp(time - last_, 0.0, 0.1));
    last_ = time;
    ++frame_;
    met_.clear();
    seen_.clear();
    replaced_.clear();
    walls_.clear();
    groundSize_ = 0;
    haveSun_ = false;
    playerSeen_ = false;
}

// Finds or makes the figure kept for an object. `met_` holds pointers to these map entries; they
// stay valid as the map grows, and build() erases only entries gone unseen.
SceneLook::Figure& SceneLook::figureFor(const SceneObject& o, const CharacterView& v, const SourceSet& src) {
    Figure& f = figures_by_[&o];
    f.seen = frame_;
    if (f.signature != src.signature || f.skeleton.build.height != v.height) {
        // What the scene shows of the body changed (or it is new): read its look again.
        const uint32_t seed = figureSeed(v.name, src);
        f.look = lookFromMeshes(src.meshes, v.height, seed, &f.roles);
        f.skeleton = makeSkeleton(f.look.build);
        f.drawn = !v.structure && std::find(f.roles.begin(), f.roles.end(), MeshRole::Body) != f.roles.end();
        // Only a new entry, its signature still 0, gets a seeded animator; a later change of look
        // keeps the running animation.
        if (f.signature == 0) f.anim = Animator(seed);
        f.signature = src.signature;
    }
    return f;
}

void SceneLook::addCharacter(const SceneObject& o, const CharacterView& view) {
    seen_.push_back({&o, view});
    if (view.player && !view.dead) {
        playerSeen_ = true;
        nextTarget_ = view.position + Vec3{0, view.height * 0.6f, 0};
    }
    if (view.structure) {
        met_.push_back({&o, nullptr});
        return;
    }
    gatherSources(o, sources_);
    for (const MeshRenderer* mr : sources_.renderers)
        if (mr->part == kEffectPart) replaced_.insert(mr);
    Figure& f = figureFor(o, view, sources_);
    met_.push_back({&o, &f});
    if (!f.drawn) return;
    for (size_t i = 0; i < sources_.renderers.size() && i < f.roles.size(); ++i)
        if (f.roles[i] != MeshRole::Passthrough) replaced_.insert(sources_.renderers[i]);
    for (const SceneObject* w : sources_.weaponModels) collectRenderers(*w, replaced_);
}

float SceneLook::sceneMesh(const MeshRenderer& mr, const Mat4& world) {
    const Vec3 c = translation(world), h = halfExtents(world, mr.size);
    const auto shape = static_cast<Shape>(std::clamp(static_cast<int>(mr.shape), 0, kShapeCount - 1));
    if (!mr.surface.empty()) surfaces_.add(mr, world);
    // A wide translucent cylinder is a wall round an area (as the renderer draws it): it shimmers.
    if (shape == Shape::Cylinder && mr.color.a < 0.999f && std::min(h.x, h.z) * 2 >= 20.0f &&
        curtainCount_ < static_cast<int>(curtains_.size()))
        curtains_[static_cast<size_t>(curtainCount_++)] = {c, 0.5f * (h.x + h.z), c.y - h.y, c.y + h.y};
    if (shape == Shape::Plane) {
        float area = 4 * h.x * h.z;
        if (area > groundSize_ * groundSize_) {
            groundSize_ = std::sqrt(area);
            groundCentre_ = c;
            groundHalf_ = h;
            groundY_ = c.y;
            groundColour_ = mr.color;
        }
        return 1.0f;
    }
    if (mr.emissive && shape == Shape::Sphere && h.x >= 1.5f && c.y >= 50.0f) {
        sunAt_ = c;
        haveSun_ = true;
        return 1.0f;
    }
    if (mr.color.a < 0.999f) return 1.0f;
    if (shape == Shape::Box && h.x >= 0.6f && h.y >= 0.6f && h.z >= 0.6f) walls_.push_back({c - h, c + h});
    if (!havePlayer_ || !haveEye_) return 1.0f;
    const float r = std::max({h.x, h.y, h.z});
    if (r > 9.0f) return 1.0f;  // the ground, the zone's wall: never in the way
    const bool inTheWay = distance(c, target_) > r + 0.6f && segmentNear(eye_, target_, c, r * 0.85f);
    return fade_.track(&mr, inTheWay, dt_);
}

Vec3 SceneLook::eyeFor(Vec3 eye) const {
    if (!playerSeen_) return eye;
    return pullInFrontOfWalls(eye, nextTarget_, walls_) + shakeOffset_;
}

void SceneLook::build(const LookCamera& cam, DrawList& out) {
    figures_ = 0;
    havePlayer_ = playerSeen_;
    target_ = nextTarget_;
    eye_ = cam.position;
    haveEye_ = cam.valid;
    if (haveSun_) sunDir_ = (sunAt_ - (groundSize_ > 0 ? groundCentre_ : Vec3{})).normalized();

    events_.clear();
    tracker_.track(seen_, events_);
    // A hit-stop holds the figures and effects a moment; the game runs on.
    const float show = hitStop_ > 0 ? dt_ * 0.1f : dt_;
    hitStop_ = std::max(0.0f, hitStop_ - dt_);
    particles_.update(show, groundY_);
    std::vector<uint8_t>& flags = flags_;
    flags.assign(seen_.size(), 0);
    enum : uint8_t { kAttacked = 1, kHurt = 2, kDied = 4 };
    for (const CombatEvent& e : events_)
        flags[static_cast<size_t>(e.who)] |= e.kind == CombatEvent::Attack ? kAttacked : e.kind == CombatEvent::Hurt ? kHurt : kDied;

    int player = -1;
    for (size_t i = 0; i < seen_.size(); ++i)
        if (seen_[i].view.player) player = static_cast<int>(i);

    std::array<Mat4, kBoneCount> joints;
    if (skinned) skinned->begin(dt_);
    for (size_t i = 0; i < met_.size(); ++i) {
        const CharacterView& v = seen_[i].view;
        Figure* fig = met_[i].figure;
        const bool attacked = flags[i] & kAttacked, hurt = flags[i] & kHurt;
        const bool gun = v.weapon == HeldWeapon::Pistol || v.weapon == HeldWeapon::LargeGun;
        Vec3 muzzle = v.shotFrom;
        if (fig && fig->drawn) {
            fig->anim.update(motionOf(v, attacked, hurt), show);
            fig->flash = hurt ? 1.0f : std::max(0.0f, fig->flash - dt_ / 0.18f);
            const float h = v.height;
            const Vec3 mid = v.position + Vec3{0, h * 0.5f, 0};
            const Vec3 to = mid - cam.position;
            const float d = to.length();
            // Behind the camera: nothing to draw, but the animation goes on.
            if (cam.valid && dot(to, cam.forward) < -h) continue;
            float alpha = 1;
            if (player >= 0 && static_cast<int>(i) != player && cam.valid)
                alpha = fade_.track(met_[i].object, blocksView({nullptr, v.position, v.radius, h}, cam.position, target_), dt_);
            FigureDraw how;
            how.flash = fig->flash;
            how.alpha = alpha;
            how.detail = cam.valid ? figureDetailFor(h * cam.pixelsPerMetre / std::max(d, 0.1f)) : 0;
            const Mat4 root = Mat4::trs(v.position, Quat::angleAxis(v.yaw, Vec3::up()), Vec3::one());
            const Style style = fig->look.style;
            ++figures_;
            if (skinned && skinned->draws(style)) {
                // Where a hit came from: the attacker whose shot ended at this body this frame.
                Vec3 hitFrom;
                if (hurt) {
                    hitFrom = v.facing;
                    float best = v.radius + 1.0f;
                    for (size_t k = 0; k < seen_.size(); ++k) {
                        const CharacterView& by = seen_[k].view;
                        if (k == i || !(flags[k] & kAttacked) || by.shotEnd != ShotEnd::Hit) continue;
                        const float miss = distance(by.shotTo, v.position + Vec3{0, h * 0.5f, 0});
                        Vec3 way = by.shotFrom - v.position;
                        way.y = 0;
                        if (miss < best && way.length() > 1e-3f) best = miss, hitFrom = way.normalized();
                    }
                }
                skinned->add(fig->skin, met_[i].object, style, fig->anim, v, fig->look, fig->skeleton, how, hitFrom, out,
                             gun ? &muzzle : nullptr);
            } else {
                solvePose(fig->skeleton, fig->anim.pose(style, h), root, joints);
                buildFigure(fig->look, fig->skeleton, joints, how, out);
                const Mat4& hand = joints[static_cast<size_t>(boneIndex(Bone::HandR))];
                const bool lying = fig->anim.state().override_ == Override::Lying;
                if (style == Style::Human && v.weapon != HeldWeapon::None && !lying && how.detail < 2)
                    buildWeapon(v.weapon, hand, h / 1.8f, {}, alpha, out);
                if (gun) muzzle = muzzleOf(v.weapon, hand, h / 1.8f);
            }
        }
        if (attacked && v.shotEnd != ShotEnd::None) {
            const Vec3 way = v.shotTo - muzzle;
            if (gun) {
                particles_.muzzleFlash(muzzle, v.facing, v.weapon == HeldWeapon::LargeGun ? 1.4f : 1.0f);
                particles_.tracer(muzzle, v.shotTo);
            }
            if (v.shotEnd == ShotEnd::Hit) particles_.impact(v.shotTo, way, struckSurface(v.shotTo), groundY_, gun ? 1.0f : 0.6f);
            else if (v.shotEnd == ShotEnd::Blocked) {
                const Surface s = surfaces_.at(v.shotTo, 0.3f);
                particles_.impact(v.shotTo, way, s == Surface::None ? Surface::Stone : s, groundY_);
            } else if (gun && v.shotTo.y < groundY_ + 0.4f) {
                const Surface s = surfaces_.under(v.shotTo + Vec3{0, 0.3f, 0});
                particles_.impact(v.shotTo, way, s == Surface::None ? Surface::Dirt : s, groundY_);
            }
        }
        if (flags[i] & kDied) {
            particles_.death(v.position, v.structure ? 3.0f : 1.0f, v.structure);
            if (!v.structure) particles_.stain(v.position + Vec3{0, groundY_ - v.position.y, 0}, 0.7f, {0.28f, 0.02f, 0.02f, 0.8f});
        }
    }
    if (scene_) {
        taken_.clear();
        pickups_.update(*scene_, taken_);
        for (const Vec3& at : taken_) particles_.pickup(at);
    }
    if (skinned) skinned->end();

    // The player's side of it on screen.
    FeedbackFacts ff;
    if (player >= 0) {
        const CharacterView& p = seen_[static_cast<size_t>(player)].view;
        const uint8_t pf = flags[static_cast<size_t>(player)];
        ff.canFire = !p.dead && p.weapon != HeldWeapon::None;
        ff.aiming = p.aiming;
        ff.melee = p.weapon == HeldWeapon::Melee;
        ff.attacked = pf & kAttacked;
        ff.landed = (pf & kAttacked) && p.shotEnd == ShotEnd::Hit;
        ff.hurt = pf & kHurt;
        ff.health = p.fraction();
        // Shots leave at the kit's aim height, along the facing.
        aim_ = p.position + p.facing * 18.0f + Vec3{0, p.shotEnd == ShotEnd::None ? p.height * 0.72f : p.shotFrom.y - p.position.y, 0};
    }
    feel(player, cam);
    feedback_.update(ff, dt_);

    fade_.endFrame();
    for (auto it = figures_by_.begin(); it != figures_by_.end();)
        it = frame_ - it->second.seen > 2 ? figures_by_.erase(it) : std::next(it);
}

Surface SceneLook::struckSurface(Vec3 at) const {
    // The character the blow landed on: a house is what its content says, a body is flesh.
    const CharacterView* best = nullptr;
    float bestGap = 1.5f;
    for (const SeenCharacter& c : seen_) {
        Vec3 d = c.view.position - at;
        d.y = 0;
        const float gap = d.length() - c.view.radius;
        if (gap < bestGap) { bestGap = gap; best = &c.view; }
    }
    if (best && best->structure) {
        const Surface s = surfaces_.at(at, 0.6f);
        return s == Surface::None ? Surface::Wood : s;
    }
    return Surface::Flesh;
}

void SceneLook::feel(int player, const LookCamera& cam) {
    enum : uint8_t { kAttacked = 1, kHurt = 2, kDied = 4 };
    float kick = 0;
    if (player >= 0) {
        const CharacterView& p = seen_[static_cast<size_t>(player)].view;
        const uint8_t pf = flags_[static_cast<size_t>(player)];
        const double now = last_;
        if ((pf & kAttacked) && (p.weapon == HeldWeapon::Pistol || p.weapon == HeldWeapon::LargeGun))
            kick += p.weapon == HeldWeapon::LargeGun ? 0.16f : 0.08f;
        if (pf & kHurt) {
            kick += 0.35f;
            // Where the blow came from: the enemy whose latest attack landed on the player.
            const CharacterView* from = nullptr;
            double latest = now - 0.4;
            for (const SeenCharacter& c : seen_) {
                const CharacterView& e = c.view;
                if (&e == &p || e.dead || !e.hasSide || e.side == p.side || e.shotEnd != ShotEnd::Hit) continue;
                Vec3 d = e.shotTo - p.position;
                d.y = 0;
                if (d.length() > p.radius + 1.5f || e.lastShotTime < latest) continue;
                latest = e.lastShotTime;
                from = &e;
            }
            if (from && cam.valid) {
                Vec3 fwd{cam.forward.x, 0, cam.forward.z}, to = from->position - p.position;
                to.y = 0;
                if (fwd.lengthSquared() > 1e-6f && to.lengthSquared() > 1e-6f) {
                    fwd = fwd.normalized();
                    const Vec3 right{fwd.z, 0, -fwd.x};
                    feedback_.hurtFrom(std::atan2(dot(to, right), dot(to, fwd)));
                }
            }
        }
        // A kill of the player's own: a jolt and a held breath.
        for (const CombatEvent& e : events_) {
            if (e.kind != CombatEvent::Death) continue;
            const CharacterView& v = seen_[static_cast<size_t>(e.who)].view;
            if (v.player) continue;
            if (v.structure) {
                if (distance(v.position, p.position) < 30.0f) kick += 0.5f;
                continue;
            }
            Vec3 d = p.shotTo - v.position;
            d.y = 0;
            if (p.lastShotTime >= now - 0.3 && d.length() < v.radius + 1.2f) {
                kick += 0.25f;
                hitStop_ = 0.07f;
            }
        }
    }
    shake_ = std::min(1.0f, shake_ + kick);
    shake_ = std::max(0.0f, shake_ - dt_ * 1.8f);
    shakeClock_ += dt_;
    const float k = shake_ * shake_ * 0.3f, t = shakeClock_;
    shakeOffset_ = Vec3{std::sin(t * 47.0f) + 0.5f * std::sin(t * 89.0f), std::sin(t * 53.0f + 1.3f),
                        std::sin(t * 41.0f + 2.1f)} * k;
}

// `out` is written even when the result is false, and then holds an old point.
bool SceneLook::aimPoint(Vec3& out) const {
    out = aim_;
    return havePlayer_;
}

void SceneLook::screen(Vec2 aim, float width, float height, float scale, std::vector<ScreenShape>& out) const {
    if (havePlayer_) feedback_.build(aim, width, height, scale, out);
}

}  // namespace dw::client
