#include "client/skinned_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "client/weapon_models.h"

namespace dw::client {

const char* const kFigureClips[] = {"idle", "walk", "run", "strafe", "carry", "carry_melee", "aim", "aim_pistol",
                                    "fire", "fire_pistol", "fire_large", "reload", "melee", "hit_front", "hit_back", "hit_left",
                                    "hit_right", "death", "death_front", "death_side", "drop_fall", "drop_land"};
const int kFigureClipCount = static_cast<int>(std::size(kFigureClips));

namespace {

constexpr float kFigureHeight = 1.8f;
// How far headgear sits lower on these heads than on the articulated one (of the height).
constexpr float kHeadgearDrop = 0.03f;
constexpr float kBlendRate = 6.0f;  // per second: a change of clip settles in about a sixth of a second
constexpr float kLandSeconds = 0.75f;
constexpr float kHitSeconds = 0.45f;

Color meshColour(std::string_view part, const FigureLook& look, Color own) {
    if (part.ends_with("_far")) part.remove_suffix(4);
    if (part.ends_with("_tiny")) part.remove_suffix(5);
    if (part == "body") return look.skin;
    if (part == "shirt") return look.shirt;
    if (part == "sleeves") return look.sleeves;
    if (part == "trousers") return look.trousers;
    if (part == "belt") return look.belt;
    if (part == "shoes") return look.shoes;
    if (part.starts_with("hair")) return look.hair;
    return own;
}

// Which hair a mesh is (1 short, 2 long, 3 crest), 0: not hair.
int hairOf(std::string_view name) {
    if (name.ends_with("_far")) name.remove_suffix(4);
    if (name.ends_with("_tiny")) name.remove_suffix(5);
    if (name == "hair") return 1;
    if (name == "hair_long") return 2;
    if (name == "hair_crest") return 3;
    return 0;
}

float qdot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat nlerp(Quat a, Quat b, float t) {
    if (qdot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    const float l = std::sqrt(qdot(q, q));
    return l > 1e-12f ? Quat{q.x / l, q.y / l, q.z / l, q.w / l} : Quat{};
}

Vec3 column(const Mat4& m, int c) { return {m.at(0, c), m.at(1, c), m.at(2, c)}; }
Vec3 translationOf(const Mat4& m) { return column(m, 3); }

// The rotation of a matrix with its scale taken out (columns made orthonormal).
Mat4 rotationOf(const Mat4& m) {
    Vec3 y = column(m, 1).normalized();
    Vec3 z = column(m, 2);
    z = (z - y * dot(z, y)).normalized();
    Vec3 x = cross(y, z);
    if (dot(x, column(m, 0)) < 0) x = x * -1.0f;
    Mat4 r;
    for (int i = 0; i < 3; ++i) {
        r.at(i, 0) = (&x.x)[i];
        r.at(i, 1) = (&y.x)[i];
        r.at(i, 2) = (&z.x)[i];
    }
    return r;
}

Mat4 translate(Vec3 t) { return Mat4::trs(t, Quat::identity(), Vec3::one()); }

Mat4 blendRotations(const Mat4& a, const Mat4& b, float t) {
    Mat4 r = a;
    for (int i = 0; i < 16; ++i) r.m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
    return rotationOf(r);
}

const char* const kBoneJoint[kBoneCount] = {"hips", "chest", "head", "upper_arm.L", "forearm.L", "hand.L",
                                            "upper_arm.R", "forearm.R", "hand.R", "thigh.L", "shin.L", "foot.L",
                                            "thigh.R", "shin.R", "foot.R"};

uint32_t mixBits(uintptr_t p) {
    uint64_t x = static_cast<uint64_t>(p) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(x >> 32);
}

}  // namespace

int SkinnedFigures::clip(const Figure& f, const char* name) const {
    for (int c = 0; c < kFigureClipCount; ++c)
        if (std::strcmp(kFigureClips[c], name) == 0) return f.clip[static_cast<size_t>(c)];
    return -1;
}

int SkinnedFigures::clipIndex(int asset, const char* name) const {
    if (asset < 0 || asset >= static_cast<int>(figures_.size())) return -1;
    return clip(figures_[static_cast<size_t>(asset)], name);
}

bool SkinnedFigures::load(const std::filesystem::path& contentDir, std::string* error) {
    assets_.clear();
    figures_.clear();
    parts_.clear();
    human_ = zombie_ = -1;
    const char* const files[2] = {"human.glb", "zombie.glb"};
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        assets_.clear();
        figures_.clear();
        parts_.clear();
        return false;
    };
    for (const char* file : files) {
        SkinnedAsset a;
        std::string why;
        if (!loadSkinnedAsset((contentDir / "art" / file).string(), a, why)) return fail(why);
        if (a.joints.size() > static_cast<size_t>(kSkinJoints))
            return fail(std::string(file) + ": more joints than the skinned program takes");
        Figure f;
        for (int c = 0; c < kFigureClipCount; ++c) {
            int found = -1;
            for (size_t k = 0; k < a.clips.size(); ++k)
                if (a.clips[k].name == kFigureClips[c]) found = static_cast<int>(k);
            if (found < 0) return fail(std::string(file) + ": no " + kFigureClips[c] + " clip");
            f.clip.push_back(found);
        }
        for (int b = 0; b < kBoneCount; ++b) {
            f.bone[static_cast<size_t>(b)] = a.joint(kBoneJoint[b]);
            if (f.bone[static_cast<size_t>(b)] < 0) return fail(std::string(file) + ": no joint " + kBoneJoint[b]);
        }
        for (const Joint& j : a.joints) {
            const bool legs = j.name == "hips" || j.name.starts_with("thigh") || j.name.starts_with("shin") ||
                              j.name.starts_with("foot");
            f.upper.push_back(!legs);
            f.torso.push_back(j.name == "spine" || j.name == "chest" || j.name == "neck" || j.name == "head");
            f.rightArm.push_back(j.name.ends_with(".R") && !legs);
        }
        // The right hand at rest, turned so that its -Y (a held weapon's
        // length, as the articulated hand holds it) runs along the hand.
        f.hand = a.joint("hand.R");
        std::vector<Mat4> global, skin;
        poseMatrices(a, std::vector<JointPose>(), global, skin);
        const Mat4& g = global[static_cast<size_t>(f.hand)];
        const Vec3 along = column(g, 1).normalized(), down{0, -1, 0};
        const Vec3 axis = cross(down, along);
        const float turn = std::acos(std::clamp(dot(down, along), -1.0f, 1.0f)) * kRad2Deg;
        f.handRest = Mat4::trs(translationOf(g), axis.length() > 1e-5f ? Quat::angleAxis(turn, axis) : Quat::identity(),
                               Vec3::one());
        // The meshes each variant draws: near or far copies, one hair (or none).
        std::array<std::vector<int>, kSkinVariants> parts;
        bool has[kSkinLods] = {};
        for (const SkinnedMesh& m : a.meshes)
            if (m.lod >= 0 && m.lod < kSkinLods) has[m.lod] = true;
        for (int lod = 0; lod < kSkinLods; ++lod)
            for (int hair = 0; hair < kHairStyles; ++hair) {
                std::vector<int>& p = parts[static_cast<size_t>(skinVariant(lod, hair))];
                // A level the file lacks is drawn from the nearest coarser one it has, else the finer.
                int use = lod;
                while (use > 0 && !has[use]) --use;
                for (size_t k = 0; k < a.meshes.size(); ++k) {
                    const SkinnedMesh& m = a.meshes[k];
                    if (m.lod != use) continue;
                    const int h = hairOf(m.name);
                    if (h != 0 && h != hair) continue;
                    p.push_back(static_cast<int>(k));
                }
                if (p.size() > static_cast<size_t>(kSkinParts))
                    return fail(std::string(file) + ": more meshes than the skinned program colours");
            }
        assets_.push_back(std::move(a));
        figures_.push_back(std::move(f));
        parts_.push_back(std::move(parts));
    }
    human_ = 0;
    zombie_ = 1;
    return true;
}

bool SkinnedFigures::draws(Style) const { return loaded(); }

const SkinnedFigures::Blend* SkinnedFigures::blendOf(const void* who) const {
    auto it = blends_.find(who);
    return it == blends_.end() ? nullptr : &it->second;
}

void SkinnedFigures::begin(float dt) {
    dt_ = std::clamp(dt, 0.0f, 0.25f);
    ++frame_;
    time_ += dt_;
    drawn_ = 0;
    skin_.clear();
}

void SkinnedFigures::add(const void* who, Style style, const Animator& anim, const CharacterView& v,
                         const FigureLook& look, const Skeleton& skeleton, const FigureDraw& how, Vec3 hitFrom,
                         DrawList& out, Vec3* muzzle) {
    add(blends_[who], who, style, anim, v, look, skeleton, how, hitFrom, out, muzzle);
}

void SkinnedFigures::add(Blend& b, const void* who, Style style, const Animator& anim, const CharacterView& v,
                         const FigureLook& look, const Skeleton& skeleton, const FigureDraw& how, Vec3 hitFrom,
                         DrawList& out, Vec3* muzzle) {
    const int ai = style == Style::Zombie ? zombie_ : human_;
    if (ai < 0) return;
    const SkinnedAsset& a = assets_[static_cast<size_t>(ai)];
    const Figure& fig = figures_[static_cast<size_t>(ai)];
    const float scale = v.height / kFigureHeight;
    const AnimState st = anim.state();
    const Vec3 lv = motionOf(v, false, false).localVelocity;
    const float speed = std::sqrt(lv.x * lv.x + lv.z * lv.z) / std::max(scale, 0.1f);
    const Quat yaw = Quat::angleAxis(v.yaw, Vec3::up());

    const bool fresh = b.seen == 0 || frame_ - b.seen > 30;
    b.seen = frame_;
    const bool down = st.override_ == Override::Death || st.override_ == Override::Lying;

    // A hit: which side it came from, in the body's frame.
    b.sinceHit += dt_;
    if (hitFrom.length() > 1e-4f && !down) {
        const Vec3 local = yaw.inverse() * hitFrom;
        const char* side = local.z >= std::fabs(local.x) ? "hit_front"
                           : local.z <= -std::fabs(local.x) ? "hit_back"
                           : local.x > 0                   ? "hit_right"
                                                           : "hit_left";
        b.hit = clip(fig, side);
        b.sinceHit = 0;
    }
    // The death it falls: away from the last hit, else one of three by the character.
    if (!down) b.death = -1;
    else if (b.death < 0) {
        // From where it fell (the same in every run of a match, unlike an address).
        const auto at = static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<int32_t>(std::floor(v.position.x * 4.0f))) * 73856093u ^
                                                static_cast<uint32_t>(static_cast<int32_t>(std::floor(v.position.z * 4.0f))) * 19349663u);
        const uint32_t pick = mixBits(at) % 3;
        const char* const any[3] = {"death", "death_front", "death_side"};
        const char* name = any[pick];
        if (b.hit >= 0 && b.sinceHit < 2.0f) {
            if (b.hit == clip(fig, "hit_front")) name = pick == 2 ? "death_side" : "death";
            else if (b.hit == clip(fig, "hit_back")) name = "death_front";
            else name = "death_side";
        }
        b.death = clip(fig, name);
    }
    // A drop: the fall while in the air, the landing once down again.
    b.sinceLanding += dt_;
    if (!v.grounded && !down) b.airborne += dt_;
    else {
        if (b.airborne > 0.3f) b.sinceLanding = 0;
        b.airborne = 0;
    }

    float target[kSlots] = {};
    Slot gait = Idle;
    if (down) gait = Death;
    else if (st.override_ == Override::Fall) gait = Fall;
    else if (st.gait == Gait::Run) gait = Run;
    else if (st.gait == Gait::Strafe) gait = Strafe;
    else if (st.gait == Gait::Walk) gait = Walk;
    target[gait] = 1;
    // Falling dead is quick; everything else eases over.
    const float step = fresh ? 1.0f : std::min(1.0f, dt_ * (down ? 4 * kBlendRate : kBlendRate));
    for (int c = 0; c < kSlots; ++c) b.w[c] += (target[c] - b.w[c]) * step;
    // The landing's crouch holds, then gives back to the gait.
    const float land = down || gait == Fall || b.sinceLanding >= kLandSeconds
                           ? 0.0f
                           : 1.0f - std::clamp((b.sinceLanding - 0.4f) / (kLandSeconds - 0.4f), 0.0f, 1.0f);
    b.w[Land] = land;
    const float stride = b.w[Strafe] > std::max(b.w[Walk], b.w[Run]) ? kStrafeStride
                         : b.w[Run] > b.w[Walk]                       ? kRunStride
                                                                      : kWalkStride;
    if (std::fabs(lv.x) > 0.05f) b.strafeSign = lv.x > 0 ? 1.0f : -1.0f;
    b.cycle = std::fmod(b.cycle + dt_ * std::max(speed, 0.6f) / stride, 1.0f);

    // The upper body: aim and fire by weapon, a melee swing, each timed from the attack.
    int upper = -1;
    float upperT = 0;
    const bool pistol = v.weapon == HeldWeapon::Pistol;
    if (!down && gait != Fall) switch (st.upper) {
            case Upper::Aim:
                upper = clip(fig, pistol ? "aim_pistol" : "aim");
                upperT = time_;
                break;
            case Upper::Fire:
                upper = clip(fig, pistol ? "fire_pistol" : v.weapon == HeldWeapon::LargeGun ? "fire_large" : "fire");
                upperT = anim.clock().sinceAttack;
                break;
            case Upper::Melee:
                upper = clip(fig, "melee");
                upperT = anim.clock().sinceAttack;
                break;
            default: break;
        }
    if (upper >= 0) {
        b.upper = upper;
        b.upperT = upperT;
        b.upperW = fresh ? 1.0f : std::min(1.0f, b.upperW + dt_ * 3 * kBlendRate);
    } else {
        b.upperT += dt_;
        b.upperW = std::max(0.0f, b.upperW - dt_ * (down ? 4 : 1) * kBlendRate);
    }

    // A weapon held: the right arm carries it, under whatever the upper body does.
    const bool carrying = style == Style::Human && v.weapon != HeldWeapon::None && !down;
    b.carry = v.weapon == HeldWeapon::Melee ? clip(fig, "carry_melee") : clip(fig, "carry");
    b.carryW = fresh ? (carrying ? 1.0f : 0.0f)
                     : std::clamp(b.carryW + (carrying ? 1.0f : -1.0f) * dt_ * kBlendRate, 0.0f, 1.0f);

    mix(a, fig, b, anim, who);
    poseMatrices(a, pose_, global_, one_);

    const BodyBuild& build = look.build;
    const Vec3 bodyScale{scale * (0.6f * build.shoulders + 0.4f * build.girth), scale, scale * build.girth};
    if (drawn_ == draws_.size()) draws_.emplace_back();
    SkinnedDraw& d = draws_[drawn_++];
    d.who = who;
    d.blend = &b;
    d.asset = ai;
    d.world = Mat4::trs(v.position, yaw, bodyScale);
    d.alpha = how.alpha;
    const int lod = std::clamp(how.detail, detail == 0 ? 1 : 0, kSkinLods - 1);
    d.variant = skinVariant(lod, std::clamp(look.hairStyle, 0, kHairStyles - 1));
    d.firstJoint = skin_.size();
    skin_.insert(skin_.end(), one_.begin(), one_.end());
    d.colors.resize(a.meshes.size());
    for (size_t m = 0; m < a.meshes.size(); ++m) {
        Color c = meshColour(a.meshes[m].name, look, a.meshes[m].baseColor);
        // The hit flash: towards white for a moment.
        c = {c.r + (1 - c.r) * how.flash * 0.7f, c.g + (1 - c.g) * how.flash * 0.7f, c.b + (1 - c.b) * how.flash * 0.7f, 1};
        d.colors[m] = c;
    }

    // A frame of the figure's: where the skin carries a rest frame (in the file's units), unscaled in the world.
    const Mat4 yawM = Mat4::trs({}, yaw, Vec3::one());
    auto carried = [&](int joint, const Mat4& rest, const Mat4& turn) {
        const Mat4& k = one_[static_cast<size_t>(joint)];
        const Vec3 at = d.world.transformPoint(k.transformPoint(translationOf(rest)));
        return translate(at) * yawM * turn;
    };
    // The look's gear on the joints that carry it (the articulated rest frames moved as the skin moves them).
    if (!look.attachments.empty()) {
        solvePose(skeleton, Pose{}, Mat4::identity(), restJoints_);
        for (const Attachment& at : look.attachments) {
            const int j = fig.bone[static_cast<size_t>(boneIndex(at.bone))];
            const Mat4& rest = restJoints_[static_cast<size_t>(boneIndex(at.bone))];
            const Mat4 restHere = translate(translationOf(rest) * (1.0f / scale));
            const Mat4 frame = carried(j, restHere, rotationOf(one_[static_cast<size_t>(j)]) * rotationOf(rest));
            Color c = at.color;
            c.a *= how.alpha;
            Mat4 local = at.local;
            const Vec3 size = at.size;
            if (at.bone == Bone::Head) {
                // Headgear was fitted to the articulated head, whose crown stands
                // higher above its brow than this figure's hair: set down onto it.
                local.at(1, 3) -= kHeadgearDrop * skeleton.build.height;
            }
            out.push_back({at.shape, size, frame * local, c, how.flash * 0.55f, 0, true});
        }
    }
    // The weapon in the right hand: along the hand as it swings, along the
    // facing while it aims or fires.
    const bool lying = st.override_ == Override::Lying;
    if (style == Style::Human && v.weapon != HeldWeapon::None && fig.hand >= 0) {
        const Mat4 hand = rotationOf(one_[static_cast<size_t>(fig.hand)]) * rotationOf(fig.handRest);
        Mat4 aim;  // -Y forward, +Z up
        aim.at(1, 1) = 0, aim.at(2, 1) = -1, aim.at(1, 2) = 1, aim.at(2, 2) = 0;
        const bool aiming = b.upper >= 0 && b.upper != clip(fig, "melee");
        const float w = aiming ? 0.85f * b.upperW : 0.0f;
        const Mat4 frame = carried(fig.hand, fig.handRest, blendRotations(hand, aim, w));
        if (!lying && how.detail < 2) buildWeapon(v.weapon, frame, scale, {}, how.alpha, out);
        if (muzzle) *muzzle = muzzleOf(v.weapon, frame, scale);
    }
}

void SkinnedFigures::mix(const SkinnedAsset& a, const Figure& fig, const Blend& b, const Animator& anim, const void* who) {
    // The lower body's clips mixed in turn: each one blended in by its share of what came before.
    float total = 0;
    const float idleAt = time_ + static_cast<float>(mixBits(reinterpret_cast<uintptr_t>(who)) & 255) * 0.013f;
    for (int s = 0; s < kSlots; ++s) {
        if (b.w[s] < 0.01f) continue;
        int c = -1;
        float t = 0;
        bool loop = true;
        switch (s) {
            case Idle: c = clip(fig, "idle"), t = idleAt; break;
            case Walk: c = clip(fig, "walk"); break;
            case Run: c = clip(fig, "run"); break;
            case Strafe: c = clip(fig, "strafe"); break;
            case Death: c = b.death >= 0 ? b.death : clip(fig, "death"), t = anim.clock().sinceDeath, loop = false; break;
            case Fall: c = clip(fig, "drop_fall"), t = b.airborne; break;
            case Land: c = clip(fig, "drop_land"), t = b.sinceLanding, loop = false; break;
            default: break;
        }
        const Clip& clip = a.clips[static_cast<size_t>(c)];
        if (s == Walk || s == Run) t = b.cycle * clip.length;
        // Played backwards, the side steps go the other way.
        if (s == Strafe) t = (b.strafeSign > 0 ? b.cycle : 1 - b.cycle) * clip.length;
        samplePose(a, clip, t, loop, part_);
        const float w = b.w[s];
        if (total == 0) pose_ = part_;
        else {
            // The landing is laid over whatever the gait became, by its own weight.
            blendPoses(pose_, part_, s == Land ? w : w / (total + w), mixed_);
            pose_.swap(mixed_);
        }
        total += w;
    }
    if (total == 0) samplePose(a, a.clips[static_cast<size_t>(clip(fig, "idle"))], idleAt, true, pose_);

    if (b.carry >= 0 && b.carryW > 0.01f) {
        samplePose(a, a.clips[static_cast<size_t>(b.carry)], time_, true, part_);
        for (size_t j = 0; j < pose_.size(); ++j)
            if (fig.rightArm[j]) pose_[j].r = nlerp(pose_[j].r, part_[j].r, b.carryW);
    }
    // The upper body's clip over the gait's, joint by joint.
    if (b.upper >= 0 && b.upperW > 0.01f) {
        const Clip& c = a.clips[static_cast<size_t>(b.upper)];
        const bool loop = b.upper == clip(fig, "aim") || b.upper == clip(fig, "aim_pistol");
        samplePose(a, c, b.upperT, loop, part_);
        for (size_t j = 0; j < pose_.size(); ++j)
            if (fig.upper[j]) pose_[j].r = nlerp(pose_[j].r, part_[j].r, b.upperW);
    }
    // A hit's jolt added to the torso: the clip's turn from its first frame.
    if (b.hit >= 0 && b.sinceHit < kHitSeconds && b.w[Death] < 0.5f) {
        const Clip& c = a.clips[static_cast<size_t>(b.hit)];
        samplePose(a, c, b.sinceHit, false, part_);
        samplePose(a, c, 0, false, base_);
        for (size_t j = 0; j < pose_.size(); ++j)
            if (fig.torso[j]) pose_[j].r = part_[j].r * base_[j].r.inverse() * pose_[j].r;
    }
}

void SkinnedFigures::end() {
    std::erase_if(blends_, [&](const auto& e) { return frame_ - e.second.seen > 300; });
}

}  // namespace dw::client
