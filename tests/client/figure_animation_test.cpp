// Figures: the animation state chosen from a table of kit states, poses that put
// the body where the state says (lying after a death, the gun forward when
// aiming, feet alternating when walking, no jumps when states change), and the
// looks read from the real scene files' characters.
#include <gtest/gtest.h>

#include <set>

#include "client/animation.h"
#include "client/combat_events.h"
#include "client/figure.h"
#include "client/figure_source.h"
#include "engine/core/engine.h"
#include "engine/data/store.h"

namespace dw::client {
namespace {

using W = HeldWeapon;

// Checks chooseState as a plain function of facts and clock, with no Animator and no blending.
// Rows come in pairs on either side of a limit, so a changed threshold shows up as one named case.
TEST(Animation, StateFollowsTheKitsFacts) {
    struct Case {
        const char* what;
        MotionFacts f;
        MotionClock c;
        AnimState want;
    };
    // The defaults describe a living character on the ground that is not aiming, so a row names
    // only what differs.
    auto facts = [](Vec3 v, W w, bool aiming = false, bool grounded = true, bool alive = true) {
        MotionFacts f;
        f.localVelocity = v;
        f.weapon = w;
        f.aiming = aiming;
        f.grounded = grounded;
        f.alive = alive;
        return f;
    };
    // Times are seconds since the attack, the hit and the death, then seconds in the air. An event
    // left out lies 1e9 s back, while air time defaults to 0.
    auto clock = [](float attack, float hit = 1e9f, float death = 1e9f, float air = 0) {
        return MotionClock{attack, hit, death, air};
    };
    const float never = 1e9f;
    // After a shot the arms go from Fire at 0.05 s through Aim at 0.5 s to Carry at 1.5 s. Death
    // outranks the rest: the dying row has an attack and a hit 0.1 s ago, yet expects empty hands
    // and no hit reaction, and the lying row still moves at 1 m/s but expects Idle.
    const Case cases[] = {
        {"standing with a pistol", facts({}, W::Pistol), clock(never), {Gait::Idle, Upper::Carry, false, Override::None}},
        {"drifting below a step", facts({0, 0, 0.1f}, W::Pistol), clock(never), {Gait::Idle, Upper::Carry, false, Override::None}},
        {"walking a hero's pace", facts({0, 0, 1.2f}, W::Pistol), clock(never), {Gait::Walk, Upper::Carry, false, Override::None}},
        {"walking backwards", facts({0, 0, -1.2f}, W::Melee), clock(never), {Gait::Walk, Upper::Carry, false, Override::None}},
        {"running a fighter's pace", facts({0, 0, 2.1f}, W::LargeGun), clock(never), {Gait::Run, Upper::Carry, false, Override::None}},
        {"strafing", facts({1.2f, 0, 0.4f}, W::Pistol), clock(never), {Gait::Strafe, Upper::Carry, false, Override::None}},
        {"aiming", facts({}, W::Pistol, true), clock(never), {Gait::Idle, Upper::Aim, false, Override::None}},
        {"just fired", facts({}, W::LargeGun), clock(0.05f), {Gait::Idle, Upper::Fire, false, Override::None}},
        {"keeps the gun up after a shot", facts({0, 0, 1.2f}, W::Pistol), clock(0.5f), {Gait::Walk, Upper::Aim, false, Override::None}},
        {"lowers it a while later", facts({}, W::Pistol), clock(1.5f), {Gait::Idle, Upper::Carry, false, Override::None}},
        {"swinging a blade", facts({}, W::Melee), clock(0.2f), {Gait::Idle, Upper::Melee, false, Override::None}},
        {"claws without a weapon model", facts({0, 0, 1.0f}, W::None), clock(0.1f), {Gait::Walk, Upper::Melee, false, Override::None}},
        {"empty hands", facts({}, W::None), clock(never), {Gait::Idle, Upper::Empty, false, Override::None}},
        {"hit", facts({}, W::Pistol), clock(never, 0.1f), {Gait::Idle, Upper::Carry, true, Override::None}},
        {"hit a while ago", facts({}, W::Pistol), clock(never, 0.5f), {Gait::Idle, Upper::Carry, false, Override::None}},
        {"dropping from the sky", facts({}, W::Pistol, false, false), clock(never, never, never, 0.5f),
         {Gait::Idle, Upper::Carry, false, Override::Fall}},
        {"a hop is no fall", facts({}, W::Pistol, false, false), clock(never, never, never, 0.05f),
         {Gait::Idle, Upper::Carry, false, Override::None}},
        {"dying", facts({}, W::Pistol, false, true, false), clock(0.1f, 0.1f, 0.3f), {Gait::Idle, Upper::Empty, false, Override::Death}},
        {"lying dead", facts({0, 0, 1}, W::Pistol, false, true, false), clock(never, never, 2.0f),
         {Gait::Idle, Upper::Empty, false, Override::Lying}},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseState(c.f, c.c), c.want) << c.what;
}

// A character's facts kept for some frames; returns the joints at the end.
struct Body {
    static inline const BodyBuild kBuild{};  // named: g++ 12 sees a dangling pointer in a temporary here
    Skeleton sk = makeSkeleton(kBuild);
    Animator anim{3};
    std::array<Mat4, kBoneCount> j;
    void run(const MotionFacts& f, float seconds, Style style = Style::Human) {
        for (float t = 0; t < seconds; t += 1.0f / 60) anim.update(f, 1.0f / 60);
        solve(style);
    }
    void solve(Style style = Style::Human) { solvePose(sk, anim.pose(style, 1.8f), Mat4::identity(), j); }
    Vec3 at(Bone b) const {
        const Mat4& m = j[static_cast<size_t>(boneIndex(b))];
        return {m.m[12], m.m[13], m.m[14]};
    }
    Vec3 headTop() const { return j[static_cast<size_t>(boneIndex(Bone::Head))].transformPoint({0, 0.27f, 0}); }
};

// One body goes from standing to aiming to dead, so each pose is reached by blending out of the
// one before. The zombie needs a body of its own, since the first ends up dead.
TEST(Animation, PosesPutTheBodyWhereTheStateSays) {
    MotionFacts standing;
    standing.weapon = W::Pistol;
    Body b;
    b.run(standing, 1);
    EXPECT_NEAR(b.headTop().y, 1.8f, 0.08f) << "a standing figure is its character's height";

    MotionFacts aiming = standing;
    aiming.aiming = true;
    b.run(aiming, 0.6f);
    Vec3 hand = b.at(Bone::HandR), shoulder = b.at(Bone::UpperArmR);
    EXPECT_GT(hand.z - shoulder.z, 0.45f) << "the gun hand is out in front";
    EXPECT_NEAR(hand.y, shoulder.y, 0.15f) << "at shoulder height";

    MotionFacts dead = standing;
    dead.alive = false;
    // Two seconds after a death the state table above expects Lying, so the fall is over when the
    // joints are measured.
    b.run(dead, 2.0f);
    EXPECT_LT(b.headTop().y, 0.5f) << "a dead body lies on the ground";
    // The absolute value accepts a fall forwards or backwards.
    EXPECT_GT(std::fabs(b.at(Bone::Head).z), 1.0f) << "it fell over, not down on the spot";
    EXPECT_GT(b.at(Bone::Pelvis).y, 0.0f) << "and not into the ground";

    Body z;
    z.run(standing, 1, Style::Zombie);
    EXPECT_GT(z.at(Bone::HandL).z, 0.3f) << "a zombie reaches forward";
    EXPECT_LT(z.headTop().y, 1.78f) << "and stoops";
}

TEST(Animation, WalkingAlternatesTheFeetAndStatesBlendWithoutJumps) {
    MotionFacts walk;
    walk.weapon = W::Pistol;
    walk.localVelocity = {0, 0, 1.2f};
    Body b;
    // Half a second of walking first, so the stride is measured after the blend from the starting
    // pose.
    b.run(walk, 0.5f);
    float most = 0, least = 0;
    for (int i = 0; i < 60; ++i) {
        b.run(walk, 1.0f / 60);
        // Positive while the left foot is ahead. Both limits below must be passed, since a figure
        // that kept the same foot in front would reach only one of them.
        float lead = b.at(Bone::FootL).z - b.at(Bone::FootR).z;
        most = std::max(most, lead);
        least = std::min(least, lead);
    }
    EXPECT_GT(most, 0.15f);
    EXPECT_LT(least, -0.15f);

    // Aim, fire, get hit and die mid-stride: no joint moves more than 10 cm in a frame.
    float jump = 0;
    // Starts from the last walking pose, so the first frame of the loop is compared too.
    auto prev = b.j;
    // Aiming starts at frame 11, the attack and the hit last one frame each, and death at frame 90
    // leaves 60 frames, one second, for the fall. At 60 frames a second the 10 cm limit allows a
    // joint 6 m/s.
    for (int i = 0; i < 150; ++i) {
        MotionFacts f = walk;
        f.aiming = i > 10;
        f.attacked = i == 40;
        f.hit = i == 60;
        f.alive = i < 90;
        b.anim.update(f, 1.0f / 60);
        b.solve();
        for (int k = 0; k < kBoneCount; ++k) {
            Vec3 a{prev[static_cast<size_t>(k)].m[12], prev[static_cast<size_t>(k)].m[13], prev[static_cast<size_t>(k)].m[14]};
            Vec3 c{b.j[static_cast<size_t>(k)].m[12], b.j[static_cast<size_t>(k)].m[13], b.j[static_cast<size_t>(k)].m[14]};
            jump = std::max(jump, distance(a, c));
        }
        prev = b.j;
    }
    EXPECT_LT(jump, 0.1f);
}

// Every character of the match scenes as a figure: heroes and fighters human,
// zombies zombies, the scene's weapon boxes left to the figure, health bars and
// death effects not carried by the body, and battle opponents each their own look.
TEST(Figures, LooksComeFromTheScenesCharacters) {
    // Loads each scene, plays it briefly and turns every character that is not a structure into a
    // look. The counts in the table are minimums, so a scene may hold more characters.
    SettingsStore store;
    Engine engine(store);
    struct Scn { const char* name; int zombies; int humans; };
    for (const Scn& sc : {Scn{"gameplay", 0, 10}, Scn{"gameplayzombie", 10, 1}, Scn{"wave0", 4, 1}}) {
        std::string err;
        store.setInt("hero", 1);
        ASSERT_TRUE(engine.loadSceneNow(sc.name, &err)) << err;
        for (int i = 0; i < 5; ++i) engine.step(1.0f / 60);
        std::vector<SeenCharacter> seen;
        gatherCharacters(*engine.scene(), seen);
        int zombies = 0, humans = 0, attachedToHead = 0;
        std::set<std::tuple<float, float, float>> shirts;
        for (auto& s : seen) {
            if (s.view.structure) continue;
            SourceSet src;
            gatherSources(*s.object, src);
            std::vector<MeshRole> roles;
            // The last number is 7 for every character, so shirts that differ must come from the
            // characters themselves. The roles line up with src.meshes by index, which the loop
            // below relies on.
            FigureLook look = lookFromMeshes(src.meshes, s.view.height, 7, &roles);
            (look.style == Style::Zombie ? zombies : humans) += 1;
            shirts.insert({look.shirt.r, look.shirt.g, look.shirt.b});
            for (auto& a : look.attachments) attachedToHead += a.bone == Bone::Head;
            EXPECT_TRUE(std::count(roles.begin(), roles.end(), MeshRole::Body) >= 1) << sc.name << " " << s.object->path();
            for (size_t i = 0; i < roles.size(); ++i) {
                // Nothing carried by the body sits above the head (bars) or is effect-sized.
                if (roles[i] != MeshRole::Attached) continue;
                // Element 13 is the mesh's height above the character's origin: for a 1.8 m
                // character, anything carried must sit below 1.98 m.
                EXPECT_LT(src.meshes[i].local.m[13], s.view.height * 1.1f) << s.object->path();
                EXPECT_LT(std::max({src.meshes[i].size.x, src.meshes[i].size.y, src.meshes[i].size.z}), 1.0f);
            }
        }
        EXPECT_GE(zombies, sc.zombies) << sc.name;
        EXPECT_GE(humans, sc.humans) << sc.name;
        if (std::string(sc.name) == "gameplay") {
            EXPECT_GE(shirts.size(), 10u) << "battle opponents look alike";
            EXPECT_GT(attachedToHead, 5) << "masks ride on the heads";
        }
    }
}

// Headgear made for a scene head larger than the figure's (the roster's
// figures, the fighters' masks and hats) is fitted to the figure's head: a band
// wraps it instead of standing out round it, a mask sits on the face.
TEST(Figures, HeadgearFitsTheFiguresHead) {
    const Color skin{0.86f, 0.7f, 0.58f, 1}, band{0.9f, 0.1f, 0.1f, 1}, mask{0.1f, 0.1f, 0.9f, 1};
    auto mesh = [](Shape shape, Vec3 size, Vec3 at, Color c, BodyPart part) {
        return SourceMesh{shape, size, Mat4::trs(at, Quat::identity(), Vec3::one()), c, part};
    };
    const std::vector<SourceMesh> meshes = {
        mesh(Shape::Capsule, {0.45f, 0.9f, 0.35f}, {0, 0.45f, 0}, {0.2f, 0.2f, 0.22f, 1}, BodyPart::Legs),
        mesh(Shape::Box, {0.6f, 0.7f, 0.35f}, {0, 1.2f, 0}, {0.3f, 0.45f, 0.25f, 1}, BodyPart::Body),
        mesh(Shape::Sphere, {0.34f, 0.36f, 0.34f}, {0, 1.78f, 0}, skin, BodyPart::Head),
        mesh(Shape::Box, {0.36f, 0.08f, 0.36f}, {0, 1.86f, 0}, band, BodyPart::Gear),
        mesh(Shape::Box, {0.2f, 0.1f, 0.04f}, {0, 1.8f, 0.17f}, mask, BodyPart::Gear),
    };
    const FigureLook look = lookFromMeshes(meshes, 1.96f, 3);
    const Skeleton sk = makeSkeleton(look.build);
    std::array<Mat4, kBoneCount> j;
    solvePose(sk, Pose{}, Mat4::identity(), j);
    DrawList parts;
    buildFigure(look, sk, j, {}, parts);
    auto find = [&](Color c, Shape shape) -> const DrawPart* {
        const DrawPart* best = nullptr;
        for (const DrawPart& p : parts)
            if (p.shape == shape && p.color.r == c.r && p.color.g == c.g && p.color.b == c.b &&
                (!best || p.size.x > best->size.x))
                best = &p;
        return best;
    };
    const DrawPart *head = find(skin, Shape::Sphere), *b = find(band, Shape::Box), *m = find(mask, Shape::Box);
    ASSERT_TRUE(head && b && m);
    const Vec3 h{head->world.m[12], head->world.m[13], head->world.m[14]};
    const Vec3 bc{b->world.m[12], b->world.m[13], b->world.m[14]}, mc{m->world.m[12], m->world.m[13], m->world.m[14]};
    EXPECT_LT(b->size.x, head->size.x * 1.25f) << "the band wraps the head";
    EXPECT_GT(b->size.x, head->size.x * 0.9f);
    EXPECT_NEAR(bc.y, h.y, 0.5f * head->size.y) << "round the head, not above it";
    EXPECT_NEAR(mc.z - 0.5f * m->size.z, h.z + 0.5f * head->size.z, 0.02f) << "on the face";
    EXPECT_NEAR(mc.y, h.y, 0.5f * head->size.y);
}

// What a mesh is comes from its part, never from its size or place: a face
// mask larger than the head is gear, not the head; an effect is no body part.
TEST(Figures, EachMeshIsThePartItSays) {
    const Color skin{0.86f, 0.7f, 0.58f, 1}, maskColour{0.1f, 0.1f, 0.9f, 1};
    auto mesh = [](Shape shape, Vec3 size, Vec3 at, Color c, BodyPart part) {
        return SourceMesh{shape, size, Mat4::trs(at, Quat::identity(), Vec3::one()), c, part};
    };
    const std::vector<SourceMesh> meshes = {
        mesh(Shape::Capsule, {0.55f, 1.44f, 0.4f}, {0, 0.76f, 0}, {0.5f, 0.3f, 0.2f, 1}, BodyPart::Body),
        mesh(Shape::Sphere, {0.32f, 0.34f, 0.32f}, {0, 1.62f, 0}, skin, BodyPart::Head),
        mesh(Shape::Sphere, {0.38f, 0.22f, 0.38f}, {0, 1.7f, 0}, maskColour, BodyPart::Gear),
        mesh(Shape::Sphere, {0.4f, 0.4f, 0.4f}, {0, 1.0f, 0}, {1, 1, 1, 0.5f}, BodyPart::None),
    };
    std::vector<MeshRole> roles;
    const FigureLook look = lookFromMeshes(meshes, 1.8f, 2, &roles);
    EXPECT_EQ(roles, (std::vector<MeshRole>{MeshRole::Body, MeshRole::Head, MeshRole::Attached, MeshRole::Passthrough}));
    EXPECT_EQ(look.skin.b, skin.b) << "the head's colour is the skin, not the mask's";
    EXPECT_EQ(look.shirt.r, 0.5f);
    ASSERT_EQ(look.attachments.size(), 1u);
    EXPECT_EQ(look.attachments[0].bone, Bone::Head);
    BodyPart part;
    EXPECT_FALSE(bodyPartNamed("torso", part));
    EXPECT_TRUE(bodyPartNamed("gear", part) && part == BodyPart::Gear);
}

// Builds one look in one pose at each detail level, so only the level can change the number of
// parts. The look comes from an empty mesh list, which must still give a figure that can be drawn.
TEST(Figures, FarFiguresAreCheaper) {
    FigureLook look = lookFromMeshes({}, 1.8f, 1);
    Skeleton sk = makeSkeleton(look.build);
    std::array<Mat4, kBoneCount> j;
    solvePose(sk, Pose{}, Mat4::identity(), j);
    size_t parts[kFigureDetails];
    for (int d = 0; d < kFigureDetails; ++d) {
        DrawList out;
        buildFigure(look, sk, j, {0, 1, d}, out);
        parts[d] = out.size();
    }
    EXPECT_GT(parts[0], parts[1]);
    EXPECT_GT(parts[1], parts[2]);
    EXPECT_LE(parts[2], 4u);
    // Larger arguments ask for more detail, and level 0 is the finest.
    EXPECT_EQ(figureDetailFor(400), 0);
    EXPECT_EQ(figureDetailFor(20), 2);
}

}  // namespace
}  // namespace dw::client
