// The skinned figures follow the animator's state: a zombie standing idles,
// one on the move walks with a cycle paced by its speed, a dead one falls into
// its death clip and ends lying on the ground; and a figure's skin matrices are
// its own, not the next figure's.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/skinned_figures.h"

namespace dw::client {
namespace {

struct Zombie {
    CharacterView view;
    Animator anim;
    Zombie() {
        view.hasSide = true;
        view.health = view.maxHealth = 100;
    }
};

class SkinnedFiguresTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(figures.load(std::filesystem::path(DUSKWARD_SOURCE_DIR) / "content", &error)) << error;
    }
    // Plays `seconds` of both zombies at 30 frames a second.
    void play(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 30) {
            figures.begin(1.0f / 30);
            for (Zombie* z : {&a, &b}) {
                z->view.position += z->view.velocity * (1.0f / 30);
                z->anim.update(motionOf(z->view, false, false), 1.0f / 30);
                figures.add(z, Style::Zombie, z->anim, z->view, look, skeleton, {}, {}, parts);
            }
            figures.end();
        }
    }
    // The lowest skinned point and the hips' height of draw `i`, in the world.
    std::pair<float, float> measure(size_t i) const {
        const SkinnedDraw& d = figures.draws()[i];
        const SkinnedAsset& asset = figures.assets()[static_cast<size_t>(d.asset)];
        std::span<const Mat4> skin(figures.skin().data() + d.firstJoint, asset.joints.size());
        float low = 1e9f;
        for (const auto& m : asset.meshes)
            for (const auto& v : m.vertices) low = std::min(low, d.world.transformPoint(skinnedPosition(v, skin)).y);
        const Mat4 hips = d.world * skin[static_cast<size_t>(asset.joint("hips"))] *
                          Mat4::trs({0, 0.95f, 0}, Quat::identity(), Vec3::one());
        return {low, hips.at(1, 3)};
    }
    SkinnedFigures figures;
    FigureLook look;
    Skeleton skeleton = makeSkeleton(look.build);
    DrawList parts;
    Zombie a, b;
};

TEST_F(SkinnedFiguresTest, ClipsFollowTheStateAndTheBodyStaysOnTheGround) {
    EXPECT_TRUE(figures.draws(Style::Zombie));
    b.view.velocity = {0, 0, 1.4f};
    b.view.speed = 1.4f;
    b.view.moveSpeed = 2.0f;
    play(1.0f);
    ASSERT_EQ(figures.draws().size(), 2u);
    EXPECT_GT(figures.blendOf(&a)->w[SkinnedFigures::Idle], 0.95f) << "standing: idle";
    EXPECT_GT(figures.blendOf(&b)->w[SkinnedFigures::Walk] + figures.blendOf(&b)->w[SkinnedFigures::Run], 0.95f) << "moving: walk or run";
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(measure(i).first, 0.0f, 0.04f) << "feet on the ground, figure " << i;
    const float standingHips = measure(0).second;
    EXPECT_GT(standingHips, 0.7f);

    a.view.health = 0;
    a.view.dead = true;
    play(2.0f);
    EXPECT_GT(figures.blendOf(&a)->w[SkinnedFigures::Death], 0.95f) << "dead: the death clip";
    auto [low, hips] = measure(0);
    EXPECT_NEAR(low, 0.0f, 0.04f) << "lying on the ground, not sunk into it";
    EXPECT_LT(hips, 0.4f * standingHips) << "fallen, not standing (nor in a rest pose)";
    EXPECT_GT(measure(1).second, 0.7f) << "the other zombie still stands";
}

// A walk cycle's planted foot moves back under the body as fast as the
// ground goes by at the stride the client paces the cycle by: the feet do
// not slide (nor skate) on the ground.
TEST(SkinnedStrides, ThePlantedFootKeepsPaceWithTheGround) {
    SkinnedFigures figures;
    std::string error;
    ASSERT_TRUE(figures.load(std::filesystem::path(DUSKWARD_SOURCE_DIR) / "content", &error)) << error;
    struct Gait {
        const char* clip;
        float stride;
    };
    for (const Gait& g : {Gait{"walk", kWalkStride}})
        for (size_t ai = 0; ai < figures.assets().size(); ++ai) {
            const SkinnedAsset& a = figures.assets()[ai];
            SCOPED_TRACE(std::string(g.clip) + " of figure " + std::to_string(ai));
            const Clip& c = a.clips[static_cast<size_t>(figures.clipIndex(static_cast<int>(ai), g.clip))];
            const int feet[2] = {a.joint("foot.L"), a.joint("foot.R")};
            std::vector<JointPose> pose;
            std::vector<Mat4> global, skin;
            auto footAt = [&](float t, int foot) {
                samplePose(a, c, t, true, pose);
                poseMatrices(a, pose, global, skin);
                const Mat4& m = global[static_cast<size_t>(foot)];
                return Vec3{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
            };
            // The foot on the ground at each moment is the lower one, near the ground.
            float lowest = 1e9f;
            const int steps = 96;
            for (int i = 0; i < steps; ++i)
                for (int foot : feet) lowest = std::min(lowest, footAt(c.length * i / steps, foot).y);
            // Over each stretch a foot is down: how far it went back, and in how long.
            double back = 0;
            int planted = 0;
            for (int foot : feet) {
                bool down = false;
                float from = 0;
                for (int i = 0; i <= 2 * steps; ++i) {  // two cycles, so a stretch across the loop is whole
                    const float t = c.length * i / steps;
                    const Vec3 now = footAt(t, foot), other = footAt(t, foot == feet[0] ? feet[1] : feet[0]);
                    const bool isDown = now.y <= other.y && now.y <= lowest + 0.04f;
                    if (isDown && !down) from = now.z;
                    if (!isDown && down && i > steps) {
                        back += from - footAt(c.length * (i - 1) / steps, foot).z;
                    }
                    if (isDown && i > steps) ++planted;
                    down = isDown;
                }
            }
            back /= std::max(1, planted) * (c.length / steps);
            planted = std::max(planted, 1);
            ASSERT_GT(planted, steps / 4) << "a foot is down for a good part of the cycle";
            const double ground = g.stride / c.length;
            EXPECT_NEAR(back, ground, 0.2 * ground) << "the foot's speed back against the ground's";
        }
}

}  // namespace
}  // namespace dw::client
