#include "client/figure.h"

#include <algorithm>
#include <cmath>

namespace dw::client {

namespace {

Color mixC(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color grey(Color c, float t) {
    float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return mixC(c, {l, l, l, c.a}, t);
}
// Green has to lead red by 5% and blue by 10%, so greys and ordinary skin tones do not pass.
bool greenSkinned(Color c) { return c.g > c.r * 1.05f && c.g > c.b * 1.1f; }

// Small deterministic variety per character.
struct Dice {
    uint32_t s;
    float next() {
        // The unsigned product wraps, which is well defined, so a seed gives the same sequence
        // everywhere. The upper 24 bits divided by 2^24 give a value from 0 to just under 1, exact
        // in a float.
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
    int pick(int n) { return std::min(n - 1, static_cast<int>(next() * static_cast<float>(n))); }
};

Vec3 translation(const Mat4& m) { return {m.m[12], m.m[13], m.m[14]}; }

// Half extents of a shape's box in its parent's axes.
Vec3 halfExtents(const SourceMesh& s) {
    Vec3 h{};
    const float sz[3] = {s.size.x, s.size.y, s.size.z};
    float* out[3] = {&h.x, &h.y, &h.z};
    // Adding the absolute shares of the three local axes gives the box that encloses a turned
    // shape: a unit cube turned 45° about y gets 0.5 * (0.707 + 0.707) = 0.707 in x.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) *out[r] += 0.5f * std::fabs(s.local.at(r, c)) * std::fabs(sz[c]);
    return h;
}

const Color kHairColours[] = {{0.08f, 0.06f, 0.05f, 1}, {0.28f, 0.17f, 0.09f, 1}, {0.72f, 0.56f, 0.3f, 1},
                              {0.5f, 0.2f, 0.08f, 1},   {0.55f, 0.55f, 0.55f, 1}, {0.15f, 0.1f, 0.07f, 1}};
const Color kTrousers[] = {{0.16f, 0.2f, 0.32f, 1}, {0.2f, 0.2f, 0.22f, 1}, {0.4f, 0.36f, 0.26f, 1},
                           {0.12f, 0.12f, 0.13f, 1}, {0.28f, 0.3f, 0.22f, 1}};
// The figure's head: its size (times the build's head factor and scale) and
// its centre over the head joint (as a share of the head bone's length).
const Vec3 kHeadSize{0.2f, 0.245f, 0.22f};
constexpr float kHeadRise = 0.5f;

const Color kRags[] = {{0.36f, 0.3f, 0.24f, 1}, {0.26f, 0.3f, 0.36f, 1}, {0.4f, 0.33f, 0.3f, 1},
                       {0.3f, 0.32f, 0.26f, 1}};

}  // namespace

bool bodyPartNamed(const std::string& name, BodyPart& part) {
    struct Name { const char* name; BodyPart part; };
    static constexpr Name kNames[] = {{"body", BodyPart::Body}, {"legs", BodyPart::Legs}, {"arm", BodyPart::Arm},
                                      {"belt", BodyPart::Belt}, {"head", BodyPart::Head}, {"gear", BodyPart::Gear}};
    for (const Name& n : kNames)
        if (name == n.name) {
            part = n.part;
            return true;
        }
    return false;
}

Vec3 restSegmentCentre(const Skeleton& s, Bone b) {
    std::array<Mat4, kBoneCount> j;
    solvePose(s, Pose{}, Mat4::identity(), j);
    const size_t k = static_cast<size_t>(boneIndex(b));
    Vec3 p = translation(j[k]);
    // The trunk and head reach up from their joints, the limbs hang down from theirs, so the
    // middle lies half a length above or below the joint.
    const bool upright = b == Bone::Pelvis || b == Bone::Torso || b == Bone::Head;
    return p + Vec3{0, (upright ? 0.5f : -0.5f) * s.length[k], 0};
}

FigureLook lookFromMeshes(const std::vector<SourceMesh>& meshes, float height, uint32_t seed,
                          std::vector<MeshRole>* roles) {
    FigureLook look;
    const float h = std::max(0.5f, height);
    Dice dice{seed * 2654435761u + 12345u};
    std::vector<MeshRole> role(meshes.size(), MeshRole::Passthrough);

    int body = -1, legs = -1, head = -1, arm = -1, belt = -1;
    float bodyVolume = 0, headSize = 0;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const SourceMesh& m = meshes[i];
        if (m.shape == Shape::Plane) continue;
        const Vec3 e = halfExtents(m);
        switch (m.part) {
            case BodyPart::None: break;
            case BodyPart::Body:
                role[i] = MeshRole::Body;
                if (e.x * e.y * e.z > bodyVolume) { bodyVolume = e.x * e.y * e.z; body = static_cast<int>(i); }
                break;
            case BodyPart::Legs: role[i] = MeshRole::Body; legs = static_cast<int>(i); break;
            case BodyPart::Arm: role[i] = MeshRole::Body; arm = static_cast<int>(i); break;
            case BodyPart::Belt: role[i] = MeshRole::Body; belt = static_cast<int>(i); break;
            case BodyPart::Head:
                role[i] = MeshRole::Attached;
                if (e.x > headSize) {
                    if (head >= 0) role[static_cast<size_t>(head)] = MeshRole::Attached;
                    head = static_cast<int>(i);
                    headSize = e.x;
                    role[i] = MeshRole::Head;
                }
                break;
            case BodyPart::Gear: role[i] = MeshRole::Attached; break;
        }
    }
    if (body < 0 && legs >= 0) std::swap(body, legs);

    const Color bodyColour = body >= 0 ? meshes[static_cast<size_t>(body)].color : Color{0.4f, 0.45f, 0.5f, 1};
    const Color skinGiven = head >= 0 ? meshes[static_cast<size_t>(head)].color : bodyColour;
    look.style = greenSkinned(skinGiven) ? Style::Zombie : Style::Human;

    // Build: wider bodies get broader figures; the rest varies per character.
    BodyBuild& b = look.build;
    b.height = h;
    const float width = body >= 0 ? 2 * halfExtents(meshes[static_cast<size_t>(body)]).x : 0.55f;
    b.girth = std::clamp(0.9f + (width / h - 0.3f) * 0.6f, 0.85f, 1.2f) * dice.range(0.94f, 1.08f);
    b.shoulders = dice.range(0.9f, 1.18f);
    b.hips = dice.range(0.9f, 1.1f);
    b.legs = dice.range(0.96f, 1.05f);
    b.head = head >= 0 ? std::clamp(2 * headSize / (0.19f * h), 0.9f, 1.15f) : dice.range(0.95f, 1.06f);

    look.hair = kHairColours[dice.pick(6)];
    look.hairStyle = dice.pick(8) == 0 ? 0 : 1 + dice.pick(3);
    look.shortSleeves = dice.next() < 0.35f;
    if (look.style == Style::Zombie) {
        // Pale green skin, rags in dull colours torn to the skin, a body with no care left.
        look.skin = head >= 0 ? skinGiven : mixC(bodyColour, {0.62f, 0.7f, 0.55f, 1}, 0.45f);
        Color rag = kRags[dice.pick(4)];
        look.shirt = head >= 0 ? grey(bodyColour, 0.45f) : rag;
        look.sleeves = look.shirt;
        look.trousers = darker(kRags[dice.pick(4)], 0.75f);
        look.shoes = {0.1f, 0.09f, 0.08f, 1};
        look.hair = {0.16f, 0.16f, 0.14f, 1};
        look.hairStyle = dice.pick(2);
        look.shortSleeves = true;
        b.shoulders *= 0.95f;
    } else {
        look.skin = head >= 0 ? skinGiven : Color{0.86f, 0.68f, 0.55f, 1};
        look.shirt = bodyColour;
        look.sleeves = arm >= 0 ? meshes[static_cast<size_t>(arm)].color : bodyColour;
        look.trousers = legs >= 0 ? meshes[static_cast<size_t>(legs)].color
                                  : (dice.next() < 0.35f ? darker(bodyColour, 0.45f) : kTrousers[dice.pick(5)]);
        look.shoes = darker(look.trousers, 0.45f);
        look.belt = belt >= 0 ? meshes[static_cast<size_t>(belt)].color
                              : mixC(darker(bodyColour, 0.3f), {0.15f, 0.1f, 0.06f, 1}, 0.5f);
    }

    // Everything attached keeps its place relative to the nearest bone at rest.
    Skeleton sk = makeSkeleton(b);
    std::array<Mat4, kBoneCount> rest;
    solvePose(sk, Pose{}, Mat4::identity(), rest);
    // Headgear made for the scene's head, often larger than the figure's, is
    // fitted to the figure's head: scaled about the head's centre as much as
    // the head is, so that a band wraps it and a mask sits on the face.
    float headFit = 1;
    Vec3 sceneHead, figureHead;
    if (head >= 0) {
        const SourceMesh& hm = meshes[static_cast<size_t>(head)];
        const Vec3 e = halfExtents(hm), f = kHeadSize * (0.5f * b.head * (h / 1.8f));
        auto ratio = [](float a, float b) { return a / std::max(b, 1e-3f); };
        headFit = std::clamp(std::cbrt(ratio(f.x, e.x) * ratio(f.y, e.y) * ratio(f.z, e.z)), 0.4f, 1.6f);
        sceneHead = translation(hm.local);
        const float Lh = sk.length[static_cast<size_t>(boneIndex(Bone::Head))] / std::max(0.5f, b.head);
        figureHead = translation(rest[static_cast<size_t>(boneIndex(Bone::Head))]) + Vec3{0, kHeadRise * Lh, 0.01f * (h / 1.8f)};
    }
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (role[i] != MeshRole::Attached) continue;
        Vec3 c = translation(meshes[i].local);
        Bone best = Bone::Torso;
        float bestD = 1e30f;
        const float neck = translation(rest[static_cast<size_t>(boneIndex(Bone::Head))]).y;
        for (Bone cand : {Bone::Head, Bone::Torso, Bone::Pelvis}) {
            if (cand == Bone::Head && c.y < neck - 0.02f * h) continue;  // packs and holsters stay on the back
            Vec3 d = restSegmentCentre(sk, cand) - c;
            float w = cand == Bone::Head ? 0.6f : 1.0f;  // the head takes what sits at its height
            if (d.length() * w < bestD) { bestD = d.length() * w; best = cand; }
        }
        Attachment a;
        a.bone = best;
        a.shape = meshes[i].shape;
        a.size = meshes[i].size;
        a.color = meshes[i].color;
        Mat4 placed = meshes[i].local;
        if (best == Bone::Head && head >= 0) {
            const Vec3 at = figureHead + (c - sceneHead) * headFit;
            placed.m[12] = at.x, placed.m[13] = at.y, placed.m[14] = at.z;
            a.size = a.size * headFit;
        }
        a.local = Mat4::trs(translation(rest[static_cast<size_t>(boneIndex(best))]) * -1.0f, Quat::identity(), Vec3::one()) *
                  placed;
        look.attachments.push_back(a);
    }
    if (roles) *roles = std::move(role);
    return look;
}

int figureDetailFor(float pixelsTall) { return pixelsTall >= 130 ? 0 : pixelsTall >= 60 ? 1 : 2; }

// J holds the joint matrices of the pose to draw, indexed like the skeleton's lengths. Sizes below
// are written for a figure 1.8 tall and scaled by s, while bone lengths already carry the height.
// Parts are appended, so out may hold other things already.
void buildFigure(const FigureLook& look, const Skeleton& sk, const std::array<Mat4, kBoneCount>& J,
                 const FigureDraw& how, DrawList& out) {
    const BodyBuild& b = look.build;
    const float s = b.height / 1.8f, g = b.girth;
    auto L = [&](Bone bone) { return sk.length[static_cast<size_t>(boneIndex(bone))]; };
    auto F = [&](Bone bone) -> const Mat4& { return J[static_cast<size_t>(boneIndex(bone))]; };
    const Color flashTo{1.0f, 0.32f, 0.26f, 1};
    auto tone = [&](Color c) {
        // A full flash moves the colour three quarters of the way to red, so the figure's own
        // colours still show through.
        if (how.flash > 0) c = mixC(c, flashTo, how.flash * 0.75f);
        c.a *= how.alpha;
        return c;
    };
    const float glow = how.flash * 0.55f;
    // Only the trunk and head are more than detail to a small view (the minimap).
    auto add = [&](Bone bone, Shape shape, Vec3 centre, Vec3 size, Color c, Quat turn = Quat::identity()) {
        out.push_back(partAt(F(bone), shape, centre, size, tone(c), turn, glow));
        out.back().minor = bone != Bone::Torso && bone != Bone::Head;
    };
    const bool zombie = look.style == Style::Zombie;
    // Takes the head factor off the bone's length, as lookFromMeshes does; the shapes get that
    // factor through hd. The lower bound keeps the division away from zero.
    const float Lt = L(Bone::Torso), Lh = L(Bone::Head) / std::max(0.5f, b.head);
    const float hd = b.head;

    if (how.detail >= 2) {
        // Far: trunk, head and striding legs as blocks; arms and curves are a
        // pixel or two here, and a software GL pays for every triangle.
        add(Bone::Torso, Shape::Box, {0, Lt * 0.45f, 0}, {0.36f * b.shoulders * g * s, Lt * 1.1f, 0.21f * g * s}, look.shirt);
        // One block has to do for face and hair, so the hair colour wins when there is hair.
        add(Bone::Head, Shape::Box, {0, 0.5f * Lh, 0}, Vec3{0.18f, 0.23f, 0.2f} * (hd * s), look.hairStyle ? look.hair : look.skin);
        for (Bone ul : {Bone::UpperLegL, Bone::UpperLegR}) {
            // A single stiff block hangs from the hip for the whole leg, so a bent knee does not
            // show. The left shin's length serves both sides.
            float len = L(ul) + L(Bone::LowerLegL) + 0.04f * s;
            add(ul, Shape::Box, {0, -0.5f * len, 0}, {0.13f * g * s, len, 0.13f * g * s}, look.trousers);
        }
        // Returns before the attachments, so packs and hats are not drawn at this distance.
        return;
    }
    const bool full = how.detail == 0;

    // Trunk: at full detail hips, body and shoulders; reduced, one body.
    if (full) {
        add(Bone::Pelvis, Shape::Sphere, {0, 0.01f * s, 0}, {0.34f * b.hips * g * s, 0.22f * s, 0.22f * g * s}, look.trousers);
        add(Bone::Torso, Shape::Capsule, {0, Lt * 0.5f, 0}, {0.33f * b.shoulders * g * s, Lt * 1.02f, 0.21f * g * s}, look.shirt);
        add(Bone::Torso, Shape::Sphere, {0, Lt * 0.8f, 0.005f * s}, {0.44f * b.shoulders * g * s, 0.2f * s, 0.25f * g * s},
            look.shirt);
    } else {
        // Reaches from 0.15 Lt below the torso joint to 1.05 Lt above it, covering the hips that
        // have no shape of their own here.
        add(Bone::Torso, Shape::Capsule, {0, Lt * 0.45f, 0}, {0.4f * b.shoulders * g * s, Lt * 1.2f, 0.23f * g * s}, look.shirt);
    }
    if (full) {
        add(Bone::Pelvis, Shape::Cylinder, {0, 0.075f * s, 0}, {0.33f * b.hips * g * s, 0.05f * s, 0.225f * g * s},
            zombie ? darker(look.trousers, 0.7f) : look.belt);
        add(Bone::Head, Shape::Capsule, {0, 0.02f * s, 0}, Vec3{0.085f, 0.11f, 0.085f} * s, look.skin);
    }

    // Head, face and hair.
    add(Bone::Head, Shape::Sphere, {0, kHeadRise * Lh, 0.01f * s}, kHeadSize * (hd * s), look.skin);
    if (full) {
        Color eye = zombie ? Color{0.85f, 0.9f, 0.6f, 1} : Color{0.08f, 0.07f, 0.07f, 1};
        for (float side : {-1.0f, 1.0f})
            add(Bone::Head, Shape::Sphere, {side * 0.042f * hd * s, 0.56f * Lh, 0.1f * hd * s}, Vec3{0.032f, 0.03f, 0.02f} * s, eye);
    }
    // Reduced detail turns every style but 0 into style 1, a single cap.
    switch (full ? look.hairStyle : std::min(look.hairStyle, 1)) {
        case 1:
            // Wider than the head but raised and set back, so the face stays free: with s and hd
            // at 1 its front is at z = 0.104, the head's at 0.12.
            add(Bone::Head, Shape::Sphere, {0, 0.5f * Lh + 0.035f * s, -0.012f * s}, Vec3{0.212f, 0.19f, 0.232f} * (hd * s), look.hair);
            break;
        case 2:
            add(Bone::Head, Shape::Sphere, {0, 0.5f * Lh + 0.03f * s, -0.015f * s}, Vec3{0.216f, 0.2f, 0.236f} * (hd * s), look.hair);
            if (full) add(Bone::Head, Shape::Capsule, {0, 0.28f * Lh, -0.085f * s}, Vec3{0.19f, 0.26f, 0.07f} * s, look.hair);
            break;
        case 3:
            add(Bone::Head, Shape::Sphere, {0, 0.5f * Lh + 0.04f * s, -0.01f * s}, Vec3{0.205f, 0.16f, 0.228f} * (hd * s), look.hair);
            if (full) add(Bone::Head, Shape::Box, {0, 0.5f * Lh + 0.11f * s, 0}, Vec3{0.045f, 0.07f, 0.2f} * s, look.hair);
            break;
        default: break;
    }

    // Arms.
    for (int side = 0; side < 2; ++side) {
        Bone ua = side ? Bone::UpperArmR : Bone::UpperArmL, la = side ? Bone::LowerArmR : Bone::LowerArmL;
        Bone hand = side ? Bone::HandR : Bone::HandL;
        // The capsule is longer than the bone so that its ends overlap the neighbours and no gap
        // opens when a joint bends. A zombie's left sleeve is torn off at the shoulder.
        add(ua, Shape::Capsule, {0, -0.5f * L(ua), 0}, {0.105f * g * s, L(ua) + 0.07f * s, 0.105f * g * s},
            look.shortSleeves && zombie && side == 0 ? look.skin : look.sleeves);
        Color fore = look.shortSleeves ? look.skin : look.sleeves;
        if (full) {
            add(la, Shape::Capsule, {0, -0.5f * L(la), 0}, {0.085f * g * s, L(la) + 0.05f * s, 0.085f * g * s}, fore);
            add(hand, Shape::Sphere, {0, -0.45f * L(hand), 0.005f * s}, Vec3{0.075f, 0.1f, 0.058f} * s, look.skin);
        } else {
            // Forearm and hand in one.
            float len = L(la) + L(hand);
            // Hangs from the elbow and ignores the wrist's own turn, which is too small to see at
            // this size.
            add(la, Shape::Capsule, {0, -0.5f * len, 0}, {0.085f * g * s, len + 0.03f * s, 0.085f * g * s}, fore);
        }
    }

    // Legs (reduced: the shin runs down to the ground, no foot).
    for (int side = 0; side < 2; ++side) {
        Bone ul = side ? Bone::UpperLegR : Bone::UpperLegL, ll = side ? Bone::LowerLegR : Bone::LowerLegL;
        Bone foot = side ? Bone::FootR : Bone::FootL;
        add(ul, Shape::Capsule, {0, -0.5f * L(ul), 0}, {0.155f * g * s, L(ul) + 0.08f * s, 0.155f * g * s}, look.trousers);
        if (full) {
            add(ll, Shape::Capsule, {0, -0.5f * L(ll), 0}, {0.115f * g * s, L(ll) + 0.05f * s, 0.115f * g * s}, look.trousers);
            add(foot, Shape::Sphere, {0, -0.6f * L(foot), 0.05f * s}, Vec3{0.1f, 0.085f, 0.26f} * s, look.shoes);
        } else {
            // Adding the foot's length brings the shin down to the ground, where the full figure
            // has its shoe.
            float len = L(ll) + L(foot);
            add(ll, Shape::Capsule, {0, -0.5f * len, 0}, {0.12f * g * s, len + 0.03f * s, 0.12f * g * s}, look.trousers);
        }
    }

    if (zombie && full) {
        // Rips to the skin and old stains.
        add(Bone::Torso, Shape::Sphere, {0.08f * s, Lt * 0.45f, 0.09f * g * s}, Vec3{0.1f, 0.12f, 0.05f} * s, look.skin);
        add(Bone::Torso, Shape::Sphere, {-0.09f * s, Lt * 0.75f, 0.105f * g * s}, Vec3{0.09f, 0.07f, 0.04f} * s,
            {0.35f, 0.08f, 0.06f, 1});
        add(Bone::LowerLegR, Shape::Sphere, {0, -0.35f * L(Bone::LowerLegR), 0.045f * g * s}, Vec3{0.08f, 0.1f, 0.04f} * s,
            look.skin);
    }

    // Multiplying by the current joint carries each piece along with its bone. They share the
    // figure's flash and fade, and count as minor even on the head or torso.
    for (const Attachment& a : look.attachments)
        out.push_back({a.shape, a.size, F(a.bone) * a.local, tone(a.color), glow, 0, true});
}

}  // namespace dw::client
