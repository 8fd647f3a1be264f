// The effects' pooled particles: warm, they never reach the heap; they keep to
// their caps under any burst; blood stains stay a while and then go; blood is
// chosen by what was hit; the zone's curtain shimmers. The program's operator
// new counts every allocation (tests/support/allocations.h).
#include <gtest/gtest.h>

#include <set>

#include "client/effects.h"
#include "client/particles.h"
#include "client/surfaces.h"
#include "engine/core/components.h"
#include "engine/core/scene.h"
#include "tests/support/allocations.h"
#include "tests/support/played.h"

namespace dw::client {
namespace {

// A heavy fight: every kind of effect, many times a frame.
void fight(Particles& p, int frame) {
    const float x = static_cast<float>(frame % 17);
    const Surface surfaces[] = {Surface::Flesh, Surface::Wood, Surface::Grass, Surface::Dirt, Surface::Stone, Surface::None};
    for (int k = 0; k < 30; ++k) {
        const Vec3 muzzle{x, 1.4f, static_cast<float>(k)};
        p.muzzleFlash(muzzle, {0, 0, 1}, 1.4f);
        p.tracer(muzzle, muzzle + Vec3{0, -0.3f, 20});
        p.impact(muzzle + Vec3{0, -0.3f, 20}, {0, 0, 1}, surfaces[(frame + k) % 6], 0, 1);
    }
    if (frame % 5 == 0) p.death({x, 0, 3}, frame % 10 == 0 ? 3.0f : 1.0f, frame % 10 == 0);
    if (frame % 7 == 0) p.pickup({x, 0.5f, 2});
    if (frame % 3 == 0) p.stain({x, 0, 1}, 0.6f, {0.3f, 0, 0, 1});
}

TEST(Particles, AWarmPoolNeverAllocatesAndKeepsToItsCaps) {
    Particles p;
    std::vector<EffectVertex> out;
    out.reserve(Particles::kMaxVertices);
    const Curtain curtain{{0, 0, 0}, 60, 0, 30};
    const Vec3 eye{0, 3, -8}, right{1, 0, 0}, up{0, 1, 0};
    for (int frame = 0; frame < 30; ++frame) {  // warm-up
        fight(p, frame);
        p.update(1.0f / 60, 0);
    }
    const long long before = dwtest::allocationsSoFar();
    int most = 0, mostDecals = 0;
    for (int frame = 30; frame < 1230; ++frame) {
        fight(p, frame);
        most = std::max(most, p.live());
        p.update(1.0f / 60, 0);
        out.clear();
        p.build(eye, right, up, &curtain, 1, static_cast<float>(frame) / 60, out);
        mostDecals = std::max(mostDecals, p.decals());
        ASSERT_LE(out.size(), Particles::kMaxVertices);
    }
    EXPECT_EQ(dwtest::allocationsSoFar() - before, 0) << "a warm frame of effects reached the heap";
    EXPECT_EQ(most, Particles::kMaxParticles) << "the fight should fill the pool";
    EXPECT_LE(p.live(), Particles::kMaxParticles);
    EXPECT_EQ(mostDecals, Particles::kMaxDecals);
    for (int i = 0; i < p.live(); ++i) EXPECT_LT(p.at(i).age, p.at(i).life);
}

TEST(Particles, BloodStainsTheGroundForAWhileThenGoes) {
    Particles p;
    p.impact({0, 1.2f, 0}, {0, 0, 1}, Surface::Flesh, 0);
    // Drops fly, fall and land as stains.
    for (int i = 0; i < 60; ++i) p.update(1.0f / 60, 0);
    const int stains = p.decals();
    EXPECT_GE(stains, 2) << "a hit on flesh leaves blood on the ground";
    for (int i = 0; i < stains; ++i) EXPECT_NEAR(p.decal(i).position.y, 0.0f, 1e-4f);
    // Still there some seconds on, faded out and gone by the end of their life.
    for (int i = 0; i < 60 * 8; ++i) p.update(1.0f / 60, 0);
    EXPECT_EQ(p.decals(), stains);
    for (int i = 0; i < 60 * 12; ++i) p.update(1.0f / 60, 0);
    EXPECT_EQ(p.decals(), 0);
    EXPECT_EQ(p.live(), 0);
    // A decal near its end is drawn fainter than a fresh one.
    Particles q;
    std::vector<EffectVertex> out;
    q.stain({0, 0, 0}, 0.5f, {0.3f, 0, 0, 1});
    q.update(0.5f, 0);
    q.build({0, 5, 0}, {1, 0, 0}, {0, 0, 1}, nullptr, 0, 0, out);
    ASSERT_EQ(out.size(), 6u);
    const float fresh = out[0].a;
    out.clear();
    q.update(q.decal(0).life - 0.5f - 1.0f, 0);
    q.build({0, 5, 0}, {1, 0, 0}, {0, 0, 1}, nullptr, 0, 0, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_LT(out[0].a, fresh * 0.5f);
}

TEST(Particles, WhatAHitThrowsUpDependsOnTheSurface) {
    // Blood is red and leaves stains; wood throws brown chips; stone sparks (light that adds).
    struct Case {
        Surface surface;
        bool stains, sparks;
    };
    const Case cases[] = {{Surface::Flesh, true, false}, {Surface::Wood, false, true}, {Surface::Stone, false, true},
                          {Surface::Dirt, false, false}, {Surface::Grass, false, false}};
    for (const Case& c : cases) {
        Particles p;
        p.impact({0, 1, 0}, {0, 0, 1}, c.surface, 0);
        bool sparks = false, red = false;
        for (int i = 0; i < p.live(); ++i) {
            sparks = sparks || p.at(i).look == ParticleLook::Streak;
            red = red || (p.at(i).color.r > 0.4f && p.at(i).color.g < 0.1f);
        }
        for (int i = 0; i < 90; ++i) p.update(1.0f / 60, 0);
        EXPECT_EQ(p.decals() > 0, c.stains) << static_cast<int>(c.surface);
        EXPECT_EQ(sparks, c.sparks) << static_cast<int>(c.surface);
        EXPECT_EQ(red, c.surface == Surface::Flesh) << static_cast<int>(c.surface);
    }
}

// A tracer and a flash run from the muzzle forward: nothing of them trails
// back through the gun towards the shooter (the camera behind).
TEST(Particles, ShotsStreakForwardFromTheMuzzle) {
    Particles p;
    const Vec3 muzzle{0, 1.3f, 0}, target{0, 1.3f, 40};
    p.muzzleFlash(muzzle, {0, 0, 1}, 1.4f);
    p.tracer(muzzle, target);
    for (int frame = 0; frame < 30; ++frame) {
        std::vector<EffectVertex> out;
        p.build({0, 2.5f, -4}, {1, 0, 0}, {0, 1, 0}, nullptr, 0, 0, out);
        for (const EffectVertex& v : out) {
            if (static_cast<ParticleLook>(static_cast<int>(v.look)) == ParticleLook::Pool) continue;  // light all round
            EXPECT_GE(v.z, muzzle.z - 0.35f) << "frame " << frame;  // a glow's radius at most
            EXPECT_LE(v.z, target.z + 0.5f) << "frame " << frame;
        }
        p.update(1.0f / 60, 0);
    }
    for (int i = 0; i < p.live(); ++i) EXPECT_EQ(p.at(i).look, ParticleLook::Smoke);  // the tracer is there and gone
}

TEST(Surfaces, ShotsAndFeetMeetWhatTheContentSays) {
    SurfaceMap map;
    MeshRenderer ground, road, wall;
    ground.shape = MeshShape::Plane;
    ground.size = {100, 1, 100};
    ground.surface = "grass";
    road.size = {100, 0.05f, 6};
    road.surface = "dirt";
    wall.size = {5, 3, 5};
    wall.surface = "wood";
    MeshRenderer unsaid;  // no surface: not in the map
    unsaid.size = {50, 50, 50};
    map.add(ground, Mat4::identity());
    map.add(road, Mat4::trs({0, 0.03f, 4}, Quat::identity(), Vec3::one()));
    map.add(wall, Mat4::trs({20, 1.5f, 0}, Quat::identity(), Vec3::one()));
    map.add(unsaid, Mat4::identity());
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.under({10, 0, -20}), Surface::Grass);
    EXPECT_EQ(map.under({10, 0.05f, 4}), Surface::Dirt);  // the road lies over the grass
    EXPECT_EQ(map.under({20, 3.0f, 0}), Surface::Wood);   // on the roof's top face
    EXPECT_EQ(map.at({17.5f, 1.5f, 0}), Surface::Wood);   // a shot on the wall's face
    EXPECT_EQ(map.at({0, 40, 0}), Surface::None);
    EXPECT_EQ(surfaceNamed("stone"), Surface::Stone);
    EXPECT_EQ(surfaceNamed("Stone"), Surface::None);
}

// The real maps say what their ground, paths, houses and stones are made of.
TEST(Surfaces, TheMapsSayWhatTheyAreMadeOf) {
    {
        dwtest::Played play;
        ASSERT_TRUE(play.load("wave0"));
        SurfaceMap map;
        gatherSurfaces(*play.engine().scene(), map);
        EXPECT_EQ(map.under({10, 0, -10}), Surface::Grass);
        EXPECT_EQ(map.at({2, 1.5f, 8.5f}), Surface::Wood);       // a house's front wall
        EXPECT_EQ(map.under({17.5f, 1.0f, 23.5f}), Surface::Stone);  // on the well
    }
    {
        dwtest::Played play;
        ASSERT_TRUE(play.load("gameplay"));
        SurfaceMap map;
        gatherSurfaces(*play.engine().scene(), map);
        std::set<Surface> found;
        for (float x = -150; x <= 150; x += 1.5f)
            for (float z = -150; z <= 150; z += 1.5f) {
                found.insert(map.under({x, 0.1f, z}));
                found.insert(map.at({x, 0.8f, z}, 0));  // trunks, rocks, hut walls
            }
        for (Surface s : {Surface::Grass, Surface::Dirt, Surface::Stone, Surface::Wood})
            EXPECT_TRUE(found.count(s)) << "the battle map has nothing of surface " << static_cast<int>(s);
    }
}

TEST(Feedback, ABlowIsMarkedOnItsSideAndFades) {
    Feedback fb;
    FeedbackFacts f;
    f.canFire = true;
    fb.hurtFrom(1.5707963f);  // from the right
    fb.update(f, 0.1f);
    std::vector<ScreenShape> shapes;
    fb.build({400, 200}, 800, 400, 1, shapes);
    float rightmost = 0;
    int marks = 0;
    for (const ScreenShape& s : shapes)
        if (s.kind == ScreenShape::Line && s.color.r > 0.9f && s.color.g < 0.2f) {
            ++marks;
            rightmost = std::max(rightmost, s.x);
        }
    EXPECT_GT(marks, 0);
    EXPECT_GT(rightmost, 450.0f);
    fb.update(f, Feedback::kMarkerLife);
    shapes.clear();
    fb.build({400, 200}, 800, 400, 1, shapes);
    for (const ScreenShape& s : shapes) EXPECT_FALSE(s.kind == ScreenShape::Line && s.color.r > 0.9f && s.color.g < 0.2f);
}

}  // namespace
}  // namespace dw::client
